/*
 * Passes every call on to the PhysicsWorld system of one scene and keeps no state of its own. The
 * ignore calls find that scene through the collider or object they are given, while the queries
 * are told it by the caller.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace rb {

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  // Ignored pairs are kept as collider ids, and each world counts its ids from 1, so a pair taken
  // from two scenes could name unrelated colliders in either.
  if (&a.GetScene() != &b.GetScene()) {
    a.GetLog().Warningf("Physics::IgnoreCollision: '{}' and '{}' are in different scenes", a.Object().Path(),
                        b.Object().Path());
    return;
  }
  a.GetScene().System<PhysicsWorld>().IgnoreCollision(a, b, ignore);
}

void Physics::IgnoreCollisionWithin(SceneObject& root) {
  root.GetScene().System<PhysicsWorld>().IgnoreCollisionWithin(root);
}

bool Physics::Raycast(Scene& scene, const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                      RaycastHit& hit, std::uint32_t layerMask) {
  return scene.System<PhysicsWorld>().Raycast(origin, direction, maxDistance, hit, layerMask);
}

bool Physics::SphereCast(Scene& scene, const glm::vec3& origin, float radius, const glm::vec3& direction,
                         float maxDistance, RaycastHit& hit, std::uint32_t layerMask) {
  return scene.System<PhysicsWorld>().SphereCast(origin, radius, direction, maxDistance, hit, layerMask);
}

// Layer masks combine with Layers::Bit: ground and ragdoll together are 2 | 16 = 18.
std::vector<Collider*> Physics::OverlapSphere(Scene& scene, const glm::vec3& center, float radius,
                                              std::uint32_t layerMask) {
  return scene.System<PhysicsWorld>().OverlapSphere(center, radius, layerMask);
}

std::vector<Collider*> Physics::OverlapCapsule(Scene& scene, const glm::vec3& a, const glm::vec3& b, float radius,
                                               std::uint32_t layerMask) {
  return scene.System<PhysicsWorld>().OverlapCapsule(a, b, radius, layerMask);
}

}  // namespace rb
