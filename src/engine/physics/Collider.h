// Collider: a box, sphere or capsule on its object's layer. It belongs to the body on its own object or
// else to the nearest ancestor's body (a compound); without either it is static scenery. A disabled
// collider takes no part and reports nothing; switching it is cheap.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"

namespace rb {

class PhysicsBody;
class PhysicsWorld;
struct ColliderRecord;

enum class ColliderShape { Box, Sphere, Capsule };
enum class Axis { X = 0, Y = 1, Z = 2 };

class Collider : public Behaviour {
  RB_BEHAVIOUR(Collider)

 public:
  Collider() = default;
  ~Collider() override;

  // Shapes in the object's local frame, scaled by its scale; `size` is the box's full extent, `height`
  // the capsule's from end to end.
  Collider& SetBox(const glm::vec3& size, const glm::vec3& center = glm::vec3(0.0f));
  Collider& SetSphere(float radius, const glm::vec3& center = glm::vec3(0.0f));
  Collider& SetCapsule(float radius, float height, Axis direction = Axis::Y, const glm::vec3& center = glm::vec3(0.0f));
  ColliderShape Shape() const { return shape; }
  const glm::vec3& Center() const { return center; }
  const glm::vec3& Size() const { return size; }
  float Radius() const { return radius; }
  float Height() const { return height; }
  Axis Direction() const { return direction; }

  float Friction() const { return friction; }
  float Restitution() const { return restitution; }
  Collider& SetMaterial(float friction, float restitution);

  // Swept between steps so that a fast, thin collider (a blade) cannot pass through a body unreported.
  bool Continuous() const { return continuous; }
  Collider& SetContinuous(bool value);

  int Layer() const;  // its object's layer
  // The body it belongs to (after the world has placed it), or null when static or not taking part.
  PhysicsBody* AttachedBody() const;
  bool TakesPart() const;  // in the simulation right now

  // Call after reparenting the object: the collider finds its body again before the next step.
  void Refresh();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Describe(nlohmann::json& out) const override;

 private:
  friend class PhysicsWorld;
  void Changed();

  ColliderShape shape = ColliderShape::Box;
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};
  float radius = 0.5f;
  float height = 2.0f;
  Axis direction = Axis::Y;
  float friction = 0.6f;
  float restitution = 0.0f;
  bool continuous = false;
  PhysicsWorld* world = nullptr;
  ColliderRecord* record = nullptr;
};

}  // namespace rb
