// Contact: what OnContactBegin receives when two colliders begin to touch.
#pragma once

#include <glm/glm.hpp>
#include <vector>

namespace rb {

class Collider;
class PhysicsBody;

struct ContactPoint {
  glm::vec3 position{0.0f};  // on the other collider's surface
  glm::vec3 normal{0.0f};    // unit; points from the other collider toward this one
  float separation = 0.0f;   // negative while the shapes overlap
};

// Valid for the duration of the call: keep Refs, not the pointers, to use them later.
struct Contact {
  Collider* collider = nullptr;      // this object's collider
  PhysicsBody* body = nullptr;       // the body `collider` belongs to; null when it is static
  Collider* other = nullptr;         // the collider it touched
  PhysicsBody* otherBody = nullptr;  // the body `other` belongs to; null when it is static
  std::vector<ContactPoint> points;  // at least one
  bool swept = false;                // found between two steps by a continuous collider's swept test
};

}  // namespace rb
