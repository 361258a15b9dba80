// PhysicsBody: a rigid body for the colliders on its object and below it (those without a body of their
// own). Dynamic bodies move their object after every step; kinematic bodies follow their object.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

class btRigidBody;

namespace rb {

class Collider;
class PhysicsWorld;
struct BodyRecord;

// Who keeps the object and the body in step.
enum class BodySync {
  Auto,    // the world: a dynamic body writes its object, a kinematic one reads it, a moved object teleports
  Manual,  // the owner (a ragdoll rig): the world leaves the object alone; kinematic poses come from MoveKinematic
};

class PhysicsBody : public Behaviour {
  RB_BEHAVIOUR(PhysicsBody)

 public:
  PhysicsBody() = default;
  explicit PhysicsBody(float mass) : mass(mass) {}
  ~PhysicsBody() override;

  float Mass() const { return mass; }
  void SetMass(float kilograms);

  // Velocity of the centre of mass, world space. A kinematic body ignores what is set: its object moves it.
  glm::vec3 Velocity() const;
  void SetVelocity(const glm::vec3& v);
  glm::vec3 AngularVelocity() const;  // radians per second, world space
  void SetAngularVelocity(const glm::vec3& w);
  void AddForce(const glm::vec3& force);      // newtons, over the next step
  void AddImpulse(const glm::vec3& impulse);  // newton-seconds, at the centre of mass
  void AddImpulseAtPosition(const glm::vec3& impulse, const glm::vec3& worldPoint);

  bool IsKinematic() const { return kinematic; }
  void SetKinematic(bool value);

  // Rotation about each world axis that physics may not change (the object may still be turned by hand).
  glm::bvec3 FreezeRotation() const { return freezeRotation; }
  void SetFreezeRotation(glm::bvec3 axes);
  void SetFreezeRotation(bool all) { SetFreezeRotation(glm::bvec3(all)); }

  bool UseGravity() const { return useGravity; }
  void SetUseGravity(bool value);
  float LinearDamping() const { return linearDamping; }
  float AngularDamping() const { return angularDamping; }
  void SetDamping(float linear, float angular);
  bool AllowSleep() const { return allowSleep; }
  void SetAllowSleep(bool value);  // a resting body stops simulating until something touches it
  // Below both speeds (m/s, rad/s) for two seconds, a body's island goes to sleep.
  void SetSleepThresholds(float linear, float angular);
  bool IsSleeping() const;
  void WakeUp();
  // Stops it and puts it to sleep now (a body that allows sleep); whatever touches it wakes it again.
  void Sleep();

  // Bullet's swept-sphere motion clamping: a fast body stops at the first thing in its path instead of
  // passing through it. (A collider's SetContinuous is the reporting side, for thin blades.)
  bool ContinuousMotion() const { return continuousMotion; }
  void SetContinuousMotion(bool value);

  // Once the body has lain still for kRestSeconds (slower than its sleep thresholds, step after step),
  // or at the latest `atMostSeconds` of game time from now, its object moves to `layer`: a loose thing
  // falls and tumbles like any other, then lies out of the way of what it should no longer meet (in a
  // crowd, feet would keep it moving for ever). -1 (the default) never moves it.
  static constexpr float kRestSeconds = 0.5f;
  void SetLayerAtRest(int layer, float atMostSeconds = 1e30f) {
    restLayer = layer;
    stillFor = 0.0f;
    restDeadline = atMostSeconds;
  }
  int LayerAtRest() const { return restLayer; }

  BodySync Sync() const { return sync; }
  void SetSync(BodySync value);
  bool Interpolate() const { return interpolate; }
  void SetInterpolate(bool value);  // dynamic, auto-synced bodies show the pose between steps on their object

  // Centre of mass and inertia from one collider's shape (also a disabled one), kept whatever colliders
  // come and go later: a hand keeps its balance when its weapon's collider switches on and off.
  // `inertiaScale` above 1 steadies small, light parts (hands, feet) against joint jitter.
  void SetMassPropertiesFrom(const Collider& collider, float inertiaScale = 1.0f);

  // The simulated pose of the object frame (not the centre of mass) after the latest step.
  glm::vec3 Position() const;
  glm::quat Rotation() const;
  glm::vec3 WorldCenterOfMass() const;
  // The pose the next step starts from: the simulated one, or the object's when game code has moved an
  // auto-synced dynamic body's object since (the step takes the body there first).
  void NextStepPose(glm::vec3& position, glm::quat& rotation) const;
  // The same pose blended between the last two steps by how far game time has run past the last one.
  glm::vec3 InterpolatedPosition() const;
  glm::quat InterpolatedRotation() const;
  // Moves the body (and, when auto-synced, its object) at once, keeping its velocity.
  void Teleport(const glm::vec3& position, const glm::quat& rotation);
  // A manual kinematic body goes to this object-frame pose over the next step (pushing what is in the way).
  void MoveKinematic(const glm::vec3& position, const glm::quat& rotation);

  // Velocity drive toward an object-frame pose: a stiff, damped spring solved implicitly for one step, so
  // it is stable at any strength. `frequency` in hertz, `damping` 1 = critical; the target velocities are
  // fed forward, and gravity is cancelled while driving.
  void DriveToward(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& targetVelocity,
                   const glm::vec3& targetAngularVelocity, float frequency, float damping);
  // The rotational half only, toward a world rotation (weak muscles of a falling body).
  void DriveRotationToward(const glm::quat& rotation, float frequency, float damping);

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Describe(nlohmann::json& out) const override;

  btRigidBody* Native() const;  // benchmarks and tools only

 private:
  friend class PhysicsWorld;
  void Apply();  // pushes the settings into the simulated body

  float mass = 1.0f;
  bool kinematic = false;
  glm::bvec3 freezeRotation{false};
  bool useGravity = true;
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
  bool allowSleep = true;
  bool continuousMotion = false;
  float sleepLinear = 0.8f;  // Bullet's defaults
  float sleepAngular = 1.0f;
  int restLayer = -1;
  float stillFor = 0.0f;      // seconds below the sleep thresholds, while restLayer is set
  float restDeadline = 0.0f;  // seconds left until it moves anyway
  BodySync sync = BodySync::Auto;
  bool interpolate = false;
  glm::vec3 pendingVelocity{0.0f};  // set before the body is simulated
  glm::vec3 pendingAngularVelocity{0.0f};
  Ref<const Collider> massFrom;  // SetMassPropertiesFrom
  float inertiaScale = 1.0f;
  PhysicsWorld* world = nullptr;
  BodyRecord* record = nullptr;
};

}  // namespace rb
