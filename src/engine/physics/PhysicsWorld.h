// PhysicsWorld: the scene's Bullet world (scene.System<PhysicsWorld>()). Each physics step it brings
// bodies and colliders up to date, steps Bullet by exactly one fixed step, writes the dynamic bodies'
// poses to their objects, and sends OnContactBegin for every collider pair that began to touch.
// Single-threaded and deterministic: the same scene and inputs give bit-identical poses.
//
// Contents: set-up and tuning · queries · ignoring · the frame hooks · engine side (components).
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/core/SceneSystem.h"
#include "engine/physics/Layers.h"
#include "engine/physics/RaycastHit.h"

class btDiscreteDynamicsWorld;

namespace rb {

class Scene;
class SceneObject;
class Collider;
class PhysicsBody;
class Joint;

class PhysicsWorld : public SceneSystem {
 public:
  static constexpr int kPhaseOrder = SystemOrder::kPhysics;
  // A pair that stops having contact points still counts as touching until its shapes are this far apart
  // (Bullet's manifolds drop and regain points of a pair that never let go).
  static constexpr float kSeparationDistance = 0.02f;
  // A manifold point counts as touching from this distance in (metres; negative is overlap).
  static constexpr float kTouchDistance = 0.005f;
  // A kinematic body moved farther than this in one step was placed there, not swept there.
  static constexpr float kTeleportDistance = 1.0f;
  // Contact points of one report closer than this are reported once.
  static constexpr float kSamePoint = 0.02f;

  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // --- set-up and tuning ---
  const LayerMatrix& Matrix() const;
  void SetLayerCollision(int a, int b, bool collide);  // pairs already touching are re-checked at the next step
  glm::vec3 Gravity() const;
  void SetGravity(const glm::vec3& g);
  int SolverIterations() const;
  void SetSolverIterations(int n);
  std::int64_t StepCount() const;  // physics steps run so far

  // --- queries (layerMask: Layers::Bit(...) | ...) ---
  bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
               std::uint32_t layerMask = Layers::kAll);
  // A sphere of `radius` swept from `origin` along `direction`; the nearest collider it meets.
  bool SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                  std::uint32_t layerMask = Layers::kAll);
  // Colliders overlapping the shape, in the order they were created.
  std::vector<Collider*> OverlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask = Layers::kAll);
  std::vector<Collider*> OverlapCapsule(const glm::vec3& a, const glm::vec3& b, float radius,
                                        std::uint32_t layerMask = Layers::kAll);

  // --- ignoring ---
  void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
  bool IsIgnoringCollision(const Collider& a, const Collider& b) const;
  // Every collider under `root`, now and later, ignores every other one under it (a fighter's own parts).
  void IgnoreCollisionWithin(SceneObject& root);

  // --- the frame hooks ---
  void PhysicsStep(double dt) override;
  // Interpolated poses for the bodies that ask for them, before the animation and the behaviours'
  // OnAfterFrame (ragdoll rigs, cameras) read them.
  void AnimationUpdate(double dt) override;

  // --- engine side ---
  struct Impl;
  Impl& Internal() { return *impl; }
  btDiscreteDynamicsWorld& Native();  // benchmarks and tools only
  std::size_t BodyCount() const;      // bodies taking part
  std::size_t ColliderCount() const;  // colliders taking part

 private:
  std::unique_ptr<Impl> impl;
};

}  // namespace rb
