// Physics: the scene-level calls game code makes without holding the world: ignoring pairs and queries.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/physics/Layers.h"
#include "engine/physics/RaycastHit.h"

namespace rb {

class Collider;
class Scene;
class SceneObject;

class Physics {
 public:
  // The pair never collides nor reports contacts (both must be in one scene).
  static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
  // A fighter's own limbs, weapons and root never touch each other.
  static void IgnoreCollisionWithin(SceneObject& root);

  static bool Raycast(Scene& scene, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      RaycastHit& hit, std::uint32_t layerMask = Layers::kAll);
  static bool SphereCast(Scene& scene, const glm::vec3& origin, float radius, const glm::vec3& direction,
                         float maxDistance, RaycastHit& hit, std::uint32_t layerMask = Layers::kAll);
  static std::vector<Collider*> OverlapSphere(Scene& scene, const glm::vec3& center, float radius,
                                              std::uint32_t layerMask = Layers::kAll);
  static std::vector<Collider*> OverlapCapsule(Scene& scene, const glm::vec3& a, const glm::vec3& b, float radius,
                                               std::uint32_t layerMask = Layers::kAll);
};

}  // namespace rb
