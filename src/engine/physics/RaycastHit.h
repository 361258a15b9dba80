// RaycastHit: the nearest collider a ray or a swept sphere met.
#pragma once

#include <glm/glm.hpp>

namespace rb {

class Collider;
class PhysicsBody;

struct RaycastHit {
  Collider* collider = nullptr;
  PhysicsBody* body = nullptr;  // the body the collider belongs to; null when static
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;  // along the ray from its origin
};

}  // namespace rb
