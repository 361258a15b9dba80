/*
 * Holds a body's settings and turns calls on it into changes to its Bullet body, reached through a
 * record that the physics world makes in OnCreate. Setters store the value first, so it survives
 * while there is no record, then push it at once or mark the body for a rebuild. Bullet's pose is
 * that of the centre of mass, while callers speak of the object's frame, so poses are converted
 * through the record's com and its inverse. The drives replace velocities rather than add forces,
 * and so must be called again for each step they should act on.
 */
#include "engine/physics/PhysicsBody.h"

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsInternal.h"

namespace rb {

namespace {

// Splits a rotation into a unit axis and an angle from 0 to pi. q and -q are the same rotation, so
// a turn of 270 degrees about Y (w = -0.707) becomes 90 degrees about -Y.
btVector3 AxisAngle(const btQuaternion& q, btScalar& angle) {
  btQuaternion s = q.getW() < 0 ? -q : q;  // the short way round
  // Rounding can leave w a hair above 1, for which acos gives NaN.
  btScalar w = std::clamp(s.getW(), btScalar(-1), btScalar(1));
  angle = 2 * std::acos(w);
  btScalar sn = std::sqrt(std::max(btScalar(0), 1 - w * w));
  // With almost no turn the vector part is too short to give a direction; a zero angle tells the
  // spring there is no error.
  if (sn < 1e-6f) {
    angle = 0;
    return btVector3(0, 0, 0);
  }
  return btVector3(s.getX(), s.getY(), s.getZ()) / sn;
}

// Implicit spring-damper, one step: stable at any stiffness (see DriveToward).
btVector3 SpringVelocity(const btVector3& v, const btVector3& error, const btVector3& targetV, btScalar k, btScalar c,
                         btScalar dt) {
  // Spring and damper act on the velocity at the end of the step, which gives this division. With
  // dt 0.01, k 10000, c 200, an error of 1 and no speeds: 100 / (1 + 2 + 1) = 25, a quarter of the
  // way in one step. However large k grows, the result only nears error / dt, which just arrives.
  return (v + dt * k * error + dt * c * targetV) / (1 + dt * c + dt * dt * k);
}

}  // namespace

PhysicsBody::~PhysicsBody() {
  if (record && world) world->Internal().ReleaseBody(*record);
}

void PhysicsBody::OnCreate() {
  // Set before the record is made: the methods below use world unchecked once record is there.
  world = &GetScene().System<PhysicsWorld>();
  world->Internal().EnsureBody(*this);
}

void PhysicsBody::OnEnable() {
  if (record) world->Internal().BodyEnabled(*record);
}

void PhysicsBody::OnDisable() {
  if (record) world->Internal().BodyDisabled(*record);
}

void PhysicsBody::OnDestroy() {
  if (record) world->Internal().ReleaseBody(*record);
}

void PhysicsBody::Apply() {
  if (record) world->Internal().BodySettingsChanged(*record, false);
}

void PhysicsBody::SetMass(float kilograms) {
  // Written as a negated test so that NaN is caught along with zero and negative values; Bullet
  // takes a mass of 0 to mean a static body.
  if (!(kilograms > 0.0f)) kilograms = 1e-4f;
  mass = kilograms;
  // Inertia scales with the mass: the next rebuild works it out again.
  if (record) {
    record->needsRebuild = true;
    world->Internal().structureDirty = true;
  }
}

glm::vec3 PhysicsBody::Velocity() const {
  // Outside the world the waiting value is the answer, so a velocity set early reads back
  // unchanged.
  if (!record || !record->inWorld) return pendingVelocity;
  return ToGlm(record->rb->getLinearVelocity());
}

void PhysicsBody::SetVelocity(const glm::vec3& v) {
  if (kinematic) return;  // its object moves it
  if (!record || !record->inWorld) {
    pendingVelocity = v;
    return;
  }
  record->rb->setLinearVelocity(ToBt(v));
  // Bullet does not move a sleeping body, so a real velocity must wake it. Zero does not, and a
  // resting body can be told to stop again and again without being woken.
  if (glm::dot(v, v) > 0.0f) record->rb->activate(true);
}

glm::vec3 PhysicsBody::AngularVelocity() const {
  if (!record || !record->inWorld) return pendingAngularVelocity;
  return ToGlm(record->rb->getAngularVelocity());
}

void PhysicsBody::SetAngularVelocity(const glm::vec3& w) {
  if (kinematic) return;
  if (!record || !record->inWorld) {
    pendingAngularVelocity = w;
    return;
  }
  // Bullet stores an angular velocity as given, so the factor is applied here: (0, 1, 0) turns (3,
  // 2, 1) into (0, 2, 0).
  record->rb->setAngularVelocity(ToBt(w) * record->rb->getAngularFactor());
  if (glm::dot(w, w) > 0.0f) record->rb->activate(true);
}

void PhysicsBody::AddForce(const glm::vec3& force) {
  // Unlike a velocity, a force or impulse given outside the world is dropped, not kept for later.
  if (kinematic || !record || !record->inWorld) return;
  record->rb->applyCentralForce(ToBt(force));
  record->rb->activate(true);
}

void PhysicsBody::AddImpulse(const glm::vec3& impulse) {
  if (kinematic || !record || !record->inWorld) return;
  record->rb->applyCentralImpulse(ToBt(impulse));
  record->rb->activate(true);
}

void PhysicsBody::AddImpulseAtPosition(const glm::vec3& impulse, const glm::vec3& worldPoint) {
  if (kinematic || !record || !record->inWorld) return;
  btRigidBody& rb = *record->rb;
  // Bullet wants the arm from the centre of mass, not a world point. An impulse of 10 along X, 0.5
  // above the centre, also gives an angular impulse of -5 about Z.
  rb.applyImpulse(ToBt(impulse), ToBt(worldPoint) - rb.getCenterOfMassPosition());
  rb.activate(true);
}

void PhysicsBody::SetKinematic(bool value) {
  if (kinematic == value) return;
  kinematic = value;
  // Bullet's pairs know which side moves: the body is placed again.
  if (record) world->Internal().BodySettingsChanged(*record, true);
}

void PhysicsBody::SetFreezeRotation(glm::bvec3 axes) {
  freezeRotation = axes;
  Apply();
}

void PhysicsBody::SetUseGravity(bool value) {
  useGravity = value;
  Apply();
}

void PhysicsBody::SetDamping(float linear, float angular) {
  // Bullet keeps (1 - damping) of the speed per second: 0.25 leaves 3 of 4 m/s after one second.
  linearDamping = std::clamp(linear, 0.0f, 1.0f);
  angularDamping = std::clamp(angular, 0.0f, 1.0f);
  Apply();
}

void PhysicsBody::SetContinuousMotion(bool value) {
  continuousMotion = value;
  Apply();
}

void PhysicsBody::SetAllowSleep(bool value) {
  allowSleep = value;
  Apply();
}

void PhysicsBody::SetSleepThresholds(float linear, float angular) {
  sleepLinear = std::max(0.0f, linear);
  sleepAngular = std::max(0.0f, angular);
  Apply();
}

bool PhysicsBody::IsSleeping() const {
  return record && record->inWorld && record->rb->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsBody::Sleep() {
  if (kinematic || !allowSleep || !record || !record->inWorld) return;
  btRigidBody& rb = *record->rb;
  // Cleared first, or the body would go on at its old speed when something wakes it.
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.forceActivationState(ISLAND_SLEEPING);
}

void PhysicsBody::WakeUp() {
  if (record && record->inWorld) record->rb->activate(true);
}

void PhysicsBody::SetSync(BodySync value) {
  if (sync == value) return;
  sync = value;
  if (record) {
    // The last written pose means nothing under the other mode; kept, it could make the object
    // look moved by hand.
    record->written = false;
    record->hasKinematicTarget = false;
  }
}

void PhysicsBody::SetInterpolate(bool value) { interpolate = value; }

// Only notes the source and the scale; the mass properties are worked out at the next rebuild.
void PhysicsBody::SetMassPropertiesFrom(const Collider& collider, float scale) {
  massFrom = &collider;
  inertiaScale = std::max(scale, 1e-3f);
  if (record) {
    record->needsRebuild = true;
    world->Internal().structureDirty = true;
  }
}

glm::vec3 PhysicsBody::Position() const {
  // Asks for simulated, not inWorld: a body taken out of the world still answers with its own last
  // pose.
  if (!record || !record->simulated) return GetTransform().Position();
  return ToGlm(BodyToObject(*record, record->rb->getWorldTransform()).getOrigin());
}

glm::quat PhysicsBody::Rotation() const {
  if (!record || !record->simulated) return GetTransform().Rotation();
  return ToGlm(BodyToObject(*record, record->rb->getWorldTransform()).getRotation());
}

void PhysicsBody::NextStepPose(glm::vec3& position, glm::quat& rotation) const {
  const Transform& t = GetTransform();
  // An auto-synced kinematic body follows its object, and one whose object was never written has
  // no pose to compare with, so the object decides for both.
  if (!record || !record->simulated || (sync == BodySync::Auto && (kinematic || !record->written))) {
    position = t.Position();
    rotation = t.Rotation();
    return;
  }
  btTransform pose = BodyToObject(*record, record->rb->getWorldTransform());
  position = ToGlm(pose.getOrigin());
  rotation = ToGlm(pose.getRotation());
  if (sync == BodySync::Auto) {
    glm::vec3 p = t.Position();
    glm::quat r = t.Rotation();
    // Compared exactly: any difference from what the world wrote means game code moved the object.
    // Written at x = 1 and now at 1.5, the step starts from 1.5.
    if (p != record->writtenPosition || r != record->writtenRotation) {
      position = p;
      rotation = r;
    }
  }
}

glm::vec3 PhysicsBody::WorldCenterOfMass() const {
  if (!record || !record->simulated) return GetTransform().Position();
  return ToGlm(record->rb->getCenterOfMassPosition());
}

glm::vec3 PhysicsBody::InterpolatedPosition() const {
  if (!record || !record->inWorld) return Position();
  float a = world->Internal().InterpolationAlpha();
  btQuaternion r = record->LerpRotation(a);
  // The centre of mass is blended, then the object's origin is found from it with the blended
  // rotation. With the centre 1 above the origin, unturned and at height 3, the object is at 2.
  return ToGlm(record->LerpOrigin(a) + quatRotate(r, record->comInverse.getOrigin()));
}

glm::quat PhysicsBody::InterpolatedRotation() const {
  if (!record || !record->inWorld) return Rotation();
  float a = world->Internal().InterpolationAlpha();
  return ToGlm(record->LerpRotation(a) * record->comInverseRotation);
}

void PhysicsBody::Teleport(const glm::vec3& position, const glm::quat& rotation) {
  if (!record) {
    GetTransform().SetPositionAndRotation(position, rotation);
    return;
  }
  btTransform pose = ToBt(position, glm::normalize(rotation)) * record->com;
  btRigidBody& rb = *record->rb;
  rb.setWorldTransform(pose);
  rb.setInterpolationWorldTransform(pose);
  // Both ends of the interpolation move, or the body would be shown gliding from the old place to
  // the new one.
  record->SetBoth(pose);
  rb.activate(true);
  // Left at the old pose, the object would disagree with its body, and a kinematic body would
  // follow it back.
  if (sync == BodySync::Auto) world->Internal().WriteObject(*record, pose);
}

void PhysicsBody::MoveKinematic(const glm::vec3& position, const glm::quat& rotation) {
  if (!record) return;
  // Kept in the object's frame; a second call before the step replaces the first.
  record->kinematicTarget = ToBt(position, glm::normalize(rotation));
  record->hasKinematicTarget = true;
}

void PhysicsBody::DriveToward(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& targetVelocity,
                              const glm::vec3& targetAngularVelocity, float frequency, float damping) {
  if (kinematic || !record || !record->inWorld || !(frequency > 0.0f)) return;
  btRigidBody& rb = *record->rb;
  const btScalar dt = static_cast<btScalar>(Time::kFixedDelta);
  // Hertz to radians per second. A frequency of 5 with damping 1 gives omega 31.4, k 987 and c
  // 62.8.
  const btScalar omega = 2 * glm::pi<float>() * frequency;
  const btScalar k = omega * omega;
  const btScalar c = 2 * std::max(damping, 0.0f) * omega;
  // The target pose of the centre of mass, in quaternions (no matrix round trip).
  const btQuaternion turn = ToBt(rotation).normalized();
  const btVector3 targetOrigin = ToBt(position) + quatRotate(turn, record->com.getOrigin());
  const btQuaternion targetRotation = turn * record->comRotation;
  btVector3 v = SpringVelocity(rb.getLinearVelocity(), targetOrigin - rb.getCenterOfMassPosition(),
                               ToBt(targetVelocity), k, c, dt);
  if (useGravity) v -= rb.getGravity() * dt;  // the step adds it back: a driven limb does not sag
  btScalar angle;
  // Target times inverse of the present rotation is the turn still to go about world axes, the
  // frame angular velocity uses. The other order would give it in the body's own axes.
  btVector3 axis = AxisAngle(targetRotation * record->Orientation().inverse(), angle);
  btVector3 w = SpringVelocity(rb.getAngularVelocity(), axis * angle, ToBt(targetAngularVelocity), k, c, dt);
  rb.setLinearVelocity(v);
  rb.setAngularVelocity(w * rb.getAngularFactor());
  rb.activate(true);
}

void PhysicsBody::DriveRotationToward(const glm::quat& rotation, float frequency, float damping) {
  if (kinematic || !record || !record->inWorld || !(frequency > 0.0f)) return;
  btRigidBody& rb = *record->rb;
  const btScalar dt = static_cast<btScalar>(Time::kFixedDelta);
  const btScalar omega = 2 * glm::pi<float>() * frequency;
  btScalar angle;
  btQuaternion target = ToBt(rotation) * record->comRotation;
  btVector3 axis = AxisAngle(target * record->Orientation().inverse(), angle);
  // The target spin is zero, so damping slows all turning; linear velocity and gravity are left
  // alone.
  btVector3 w = SpringVelocity(rb.getAngularVelocity(), axis * angle, btVector3(0, 0, 0), omega * omega,
                               2 * std::max(damping, 0.0f) * omega, dt);
  rb.setAngularVelocity(w * rb.getAngularFactor());
  rb.activate(true);
}

btRigidBody* PhysicsBody::Native() const { return record ? record->rb.get() : nullptr; }

void PhysicsBody::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["mass"] = mass;
  out["isKinematic"] = kinematic;
  // Goes through the getter, so a body not yet in the world reports its waiting velocity.
  glm::vec3 v = Velocity();
  out["velocity"] = {v.x, v.y, v.z};
  out["freezeRotation"] = {freezeRotation.x, freezeRotation.y, freezeRotation.z};
  out["sleeping"] = IsSleeping();
}

}  // namespace rb
