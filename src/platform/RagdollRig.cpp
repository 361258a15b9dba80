#include "platform/RagdollRig.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBody.h"

namespace rb {

namespace {

// Drive spring of a limb pinned at weight 1, and its damping ratio: stiff enough that the pose reads,
// a little under critical so a blow leaves a visible wobble.
constexpr float kPinFrequency = 6.0f;  // hertz
constexpr float kPinDamping = 0.5f;
constexpr float kMuscleDamping = 1.0f;
// A living limb this far from its target is put there (the fighter was placed or teleported).
constexpr float kSnapDistance = 1.0f;
// Linear and angular damping of living limbs (the drive does the rest) and of limp ones, which settle
// like a body, not like a pendulum.
constexpr glm::vec2 kLiveDamping{0.02f, 0.15f};
constexpr glm::vec2 kLimpDamping{0.3f, 0.9f};
// A limp body lying still goes to sleep below these speeds: joints and contacts keep a fallen body
// creeping by centimetres a second for long after it has come down.
constexpr glm::vec2 kLimpSleep{0.5f, 2.0f};
// Down and all but still (every limb slower than this, m/s and rad/s) for kSettleTime: it lies still.
constexpr glm::vec2 kSettleSpeed{0.15f, 1.0f};
constexpr float kSettleTime = 0.3f;
// While a knocked-down body lies, its walking capsule slides in under the pelvis at this rate (1/s),
// never faster than kSlideSpeed, so that it gets up where it fell.
constexpr float kSlideRate = 6.0f;
constexpr float kSlideSpeed = 4.0f;
// Limbs resist turning more than their shapes alone would: small parts stop jittering in their joints.
constexpr float kInertiaScale = 3.0f;
// How fast a swing's pull toward the close guard may grow and ease off (a share per second): fast
// enough to bend a blade already on its way, slow enough that the arm never jumps.
constexpr float kPullRise = 8.0f;
constexpr float kPullFall = 3.0f;
// The most the weapon arm is turned back from a fighter it would go through (radians), how quickly the
// turn's axis follows the swing (a share a frame), and the points along the weapon that are checked.
constexpr float kMaxPull = 1.6f;
constexpr float kAxisFollow = 0.3f;
constexpr int kWeaponSamples = 8;
constexpr float kMaxShownTurn = 0.6f;  // radians a pass
constexpr float kLead = 3.0f;          // frames
constexpr float kMaxStep = 0.3f;       // metres a frame: more than this, the fighter was placed, not swinging

struct JointSpec {
  JointType type;
  glm::vec3 axis;    // in the bone's rest frame
  glm::vec3 normal;  // cone: swingSpan1 swings toward it; hinge: the direction the angle is measured from
  float swing1, swing2, twist;
  float lower, upper;  // hinge
};

// Anatomical limits, per bone (the pelvis has no joint). Twist spans stay at 0.3 or more: below that
// Bullet's cone-twist lets a limb spin for ever. Hands and feet are light and short: on a cone-twist
// they buzz at their limits for seconds once the body lies still, so wrists and ankles are hinges.
constexpr JointSpec kJoints[kBoneCount] = {
    {JointType::ConeTwist, {0, 1, 0}, {0, 0, 1}, 0, 0, 0, 0, 0},             // Pelvis (none)
    {JointType::ConeTwist, {0, 1, 0}, {0, 0, 1}, 0.35f, 0.25f, 0.3f, 0, 0},  // Spine
    {JointType::ConeTwist, {0, 1, 0}, {0, 0, 1}, 0.35f, 0.25f, 0.3f, 0, 0},  // Chest
    {JointType::ConeTwist, {0, 1, 0}, {0, 0, 1}, 0.45f, 0.4f, 0.4f, 0, 0},   // Neck
    {JointType::ConeTwist, {0, 1, 0}, {0, 0, 1}, 0.45f, 0.35f, 0.4f, 0, 0},  // Head
    {JointType::ConeTwist, {0, -1, 0}, {0, 0, 1}, 1.3f, 1.1f, 0.8f, 0, 0},   // UpperArm.L
    {JointType::Hinge, {1, 0, 0}, {0, -1, 0}, 0, 0, 0, -2.4f, 0.05f},        // Forearm.L: flexes forward
    {JointType::Hinge, {1, 0, 0}, {0, -1, 0}, 0, 0, 0, -0.9f, 0.9f},         // Hand.L: the wrist bends
    {JointType::ConeTwist, {0, -1, 0}, {0, 0, 1}, 1.3f, 1.1f, 0.8f, 0, 0},   // UpperArm.R
    {JointType::Hinge, {1, 0, 0}, {0, -1, 0}, 0, 0, 0, -2.4f, 0.05f},        // Forearm.R
    {JointType::Hinge, {1, 0, 0}, {0, -1, 0}, 0, 0, 0, -0.9f, 0.9f},         // Hand.R
    {JointType::ConeTwist, {0, -1, 0}, {0, 0, 1}, 1.1f, 0.55f, 0.3f, 0, 0},  // Thigh.L
    {JointType::Hinge, {1, 0, 0}, {0, -1, 0}, 0, 0, 0, -0.05f, 2.3f},        // Shin.L: flexes backward
    {JointType::Hinge, {1, 0, 0}, {0, 0, 1}, 0, 0, 0, -0.5f, 0.8f},          // Foot.L: toes up and down
    {JointType::ConeTwist, {0, -1, 0}, {0, 0, 1}, 1.1f, 0.55f, 0.3f, 0, 0},  // Thigh.R
    {JointType::Hinge, {1, 0, 0}, {0, -1, 0}, 0, 0, 0, -0.05f, 2.3f},        // Shin.R
    {JointType::Hinge, {1, 0, 0}, {0, 0, 1}, 0, 0, 0, -0.5f, 0.8f},          // Foot.R
};

Axis AxisOf(const glm::vec3& v) {
  glm::vec3 a = glm::abs(v);
  if (a.x >= a.y && a.x >= a.z) return Axis::X;
  return a.z > a.y ? Axis::Z : Axis::Y;
}

glm::vec3 AngularVelocityBetween(const glm::quat& from, const glm::quat& to, float dt) {
  glm::quat d = to * glm::inverse(from);
  if (d.w < 0) d = -d;
  float w = std::clamp(d.w, -1.0f, 1.0f);
  float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
  if (s < 1e-6f) return glm::vec3(0.0f);
  return glm::vec3(d.x, d.y, d.z) / s * (2.0f * std::acos(w) / dt);
}

}  // namespace

// ---- building --------------------------------------------------------------------------------------

bool RagdollRig::Build() {
  if (built || failed) return built;
  SceneObject& root = Object();
  Skeleton* skeleton = root.GetComponent<Skeleton>();
  if (skeleton) skeleton->Build();  // idempotent; the rig may have been added before the skeleton
  float scale = skeleton ? skeleton->Scale() : 1.0f;
  for (std::size_t i = 0; i < kBoneCount; ++i) {
    const BoneInfo& info = kBones[i];
    SceneObject* bone = skeleton ? skeleton->BoneObject(static_cast<int>(i)) : nullptr;
    if (!bone) {
      SceneObject* parent = info.parent < 0 ? nullptr : limbs[static_cast<std::size_t>(info.parent)].bone.Get();
      bone = parent ? parent->FindChild(info.name) : root.FindDescendant(info.name);
    }
    if (!bone) {
      GetLog().Errorf("[RagdollRig] '{}' has no bone object '{}'", root.Path(), info.name);
      failed = true;
      return false;
    }
    if (info.parent >= 0 && bone->Parent() != limbs[static_cast<std::size_t>(info.parent)].bone.Get()) {
      GetLog().Errorf("[RagdollRig] '{}': bone '{}' is not under '{}'", root.Path(), info.name,
                      kBones[static_cast<std::size_t>(info.parent)].name);
      failed = true;
      return false;
    }
    limbs[i].bone = bone;
  }

  const bool inert = !Enabled();
  for (std::size_t i = 0; i < kBoneCount; ++i) {
    const BoneInfo& info = kBones[i];
    LimbState& limb = limbs[i];
    SceneObject& bone = *limb.bone;
    bone.SetLayer(Layers::kRagdoll);
    float length = info.length * scale;
    float radius = info.radius * scale;
    glm::vec3 center = info.axis * (length * 0.5f);
    Collider& collider = bone.AddComponent<Collider>();
    if (length >= 2.0f * radius)
      collider.SetCapsule(radius, length, AxisOf(info.axis), center);
    else
      collider.SetSphere(radius, center);
    collider.SetMaterial(0.8f, 0.0f);
    PhysicsBody& body = bone.AddComponent<PhysicsBody>(std::max(0.1f, totalMass * info.massShare));
    body.SetSync(inert ? BodySync::Auto : BodySync::Manual);
    body.SetMassPropertiesFrom(collider, kInertiaScale);
    body.SetDamping(kLiveDamping.x, kLiveDamping.y);
    body.SetAllowSleep(false);
    body.SetContinuousMotion(true);  // a falling hand must not sink into the floor
    body.SetKinematic(inert);
    limb.collider = &collider;
    limb.body = &body;
    if (info.parent >= 0) {
      const JointSpec& spec = kJoints[i];
      Joint& joint = bone.AddComponent<Joint>();
      joint.type = spec.type;
      joint.connectedBody = limbs[static_cast<std::size_t>(info.parent)].body;
      joint.anchor = glm::vec3(0.0f);
      joint.axis = spec.axis;
      joint.normal = spec.normal;
      joint.swingSpan1 = spec.swing1;
      joint.swingSpan2 = spec.swing2;
      joint.twistSpan = spec.twist;
      joint.lowerLimit = spec.lower;
      joint.upperLimit = spec.upper;
      limb.joint = &joint;
    }
  }
  // The fighter's own limbs, weapons and capsule never touch each other.
  Physics::IgnoreCollisionWithin(root);
  if (!rootBody) rootBody = root.GetComponent<PhysicsBody>();
  built = true;
  CaptureTargets();
  return true;
}

void RagdollRig::OnCreate() {
  if (!animator) animator = Object().GetComponent<Animator>();
  Build();
}

void RagdollRig::OnFirstFrame() {
  if (!animator) animator = Object().GetComponent<Animator>();
  if (!rootBody) rootBody = Object().GetComponent<PhysicsBody>();
}

void RagdollRig::OnEnable() {
  if (built) SetLimbsPhysical(true);
}

void RagdollRig::OnDisable() {
  if (built) SetLimbsPhysical(false);
}

void RagdollRig::SetLimbsPhysical(bool physical) {
  for (LimbState& limb : limbs) {
    PhysicsBody* body = limb.body.Get();
    if (!body) continue;
    if (physical) {
      // Dynamic again with the velocity its kinematic ride gave it.
      body->SetSync(BodySync::Manual);
      body->SetKinematic(false);
      body->SetAllowSleep(mode != RagdollMode::Animated);
      glm::vec2 d = mode == RagdollMode::Animated ? kLiveDamping : kLimpDamping;
      body->SetDamping(d.x, d.y);
    } else {
      body->SetKinematic(true);
      body->SetSync(BodySync::Auto);  // rides on the animated bone
    }
    limb.hasLast = false;
  }
}

// ---- modes -----------------------------------------------------------------------------------------

void RagdollRig::SeedVelocities() {
  glm::vec3 rootKick(0.0f);
  if (PhysicsBody* r = rootBody.Get()) rootKick = r->Velocity() - rootVelocityAtDrive;
  for (LimbState& limb : limbs) {
    PhysicsBody* body = limb.body.Get();
    if (!body || !limb.hasLast) continue;
    // The animation's motion over the last step, plus what a blow on the capsule added since.
    body->SetVelocity(limb.animVelocity + rootKick);
    body->SetAngularVelocity(limb.animAngularVelocity);
  }
}

void RagdollRig::GoLimp() {
  for (LimbState& limb : limbs)
    if (PhysicsBody* b = limb.body.Get()) {
      b->SetAllowSleep(true);  // a body at rest stops costing anything
      b->SetDamping(kLimpDamping.x, kLimpDamping.y);
      b->SetSleepThresholds(kLimpSleep.x, kLimpSleep.y);
    }
}

void RagdollRig::SwitchToSleepMode() {
  if (mode == RagdollMode::Animated && built && Enabled()) SeedVelocities();
  mode = RagdollMode::Sleep;
  knockedDown = false;
  riseStart = -1.0;
  if (built && Enabled()) GoLimp();
  ResetOverrideBlends();
  DisableAnimatorAfter(disableAnimatorDelay);
}

void RagdollRig::SwitchToFallingMode() {
  if (mode == RagdollMode::Animated && built && Enabled()) SeedVelocities();
  mode = RagdollMode::Falling;
  knockedDown = false;
  riseStart = -1.0;
  if (built && Enabled()) GoLimp();
}

bool RagdollRig::KnockDown() {
  if (!built || !Enabled() || mode != RagdollMode::Animated || RiseRecovery() < 1.0f) return false;
  SeedVelocities();
  mode = RagdollMode::Falling;
  knockedDown = true;
  blowStart = -1.0;
  GoLimp();
  return true;
}

bool RagdollRig::GetUp(float seconds) {
  if (!knockedDown || mode != RagdollMode::Falling) return false;
  knockedDown = false;
  mode = RagdollMode::Animated;
  riseStart = GetTime().GameTime();
  riseSeconds = std::max(seconds, 0.0f);
  stillFor = 0.0f;
  for (LimbState& limb : limbs)
    if (PhysicsBody* b = limb.body.Get()) {
      b->SetDamping(kLiveDamping.x, kLiveDamping.y);
      b->SetAllowSleep(false);
      b->WakeUp();
      limb.hasLast = false;
    }
  return true;
}

float RagdollRig::RiseRecovery() const {
  if (riseStart < 0.0 || riseSeconds <= 0.0f) return 1.0f;
  const float t = static_cast<float>((GetTime().GameTime() - riseStart) / riseSeconds);
  if (t >= 1.0f) return 1.0f;
  // Eases in: the body first gathers itself, then comes up.
  return std::max(0.0f, t) * std::max(0.0f, t) * (3.0f - 2.0f * std::max(0.0f, t));
}

void RagdollRig::ResetOverrideBlends() {
  for (LimbState& limb : limbs) limb.pinOverride = -1.0f;
}

Sequence RagdollRig::DisableAnimatorLater(double seconds) {
  co_await WaitGameSeconds(seconds);
  if (Animator* a = animator.Get()) a->SetEnabled(false);
}

void RagdollRig::DisableAnimatorAfter(double seconds) {
  if (disableSequence) StopSequence(disableSequence);
  disableSequence = StartSequence(DisableAnimatorLater(std::max(0.0, seconds)));
}

void RagdollRig::SetPinOverride(Bone bone, float weight) {
  if (bone == Bone::Count) return;
  limbs[static_cast<std::size_t>(IndexOf(bone))].pinOverride = std::clamp(weight, 0.0f, 1.0f);
}

float RagdollRig::EffectivePin(Bone bone) const {
  if (bone == Bone::Count) return 0.0f;
  return PinOf(limbs[static_cast<std::size_t>(IndexOf(bone))], BlowRecovery(), RiseRecovery());
}

float RagdollRig::PinOf(const LimbState& limb, float blow, float rise) const {
  const float o = limb.pinOverride;
  return (o >= 0.0f ? o : std::clamp(pinWeight, 0.0f, 1.0f)) * blow * rise;
}

bool RagdollRig::IsWeaponArm(Bone bone) {
  return bone == Bone::UpperArmR || bone == Bone::ForearmR || bone == Bone::HandR;
}

float RagdollRig::BiteHold() const {
  if (biteStart < 0.0) return 0.0f;
  const float t = static_cast<float>(GetTime().GameTime() - biteStart);
  if (t <= biteHold) return 1.0f;
  if (biteRelease <= 0.0f || t >= biteHold + biteRelease) return 0.0f;
  const float u = (t - biteHold) / biteRelease;
  return 1.0f - u * u * (3.0f - 2.0f * u);
}

void RagdollRig::Bite(const glm::vec3& along, float hold, float release) { BiteAt(along, hold, release, 0.0f); }

void RagdollRig::Bite(const glm::vec3& along, float hold, float release, const glm::vec3& point, const glm::vec3& base,
                      const glm::vec3& tip) {
  // The step moved the hand from where it began to where it is; the blade point whose path passes
  // nearest the touch tells how far along that was.
  float reached = 0.0f;
  const LimbState& hand = limbs[static_cast<std::size_t>(IndexOf(Bone::HandR))];
  const PhysicsBody* h = hand.body.Get();
  if (h && hand.hasStepFrom && built && mode == RagdollMode::Animated) {
    glm::vec3 rootPos = GetTransform().Position();
    glm::quat rootRot = GetTransform().Rotation();
    if (PhysicsBody* r = rootBody.Get(); r && r->IsActiveAndEnabled() && &r->Object() == &Object())
      r->NextStepPose(rootPos, rootRot);
    const glm::vec3 fromPos = rootPos + rootRot * hand.stepFromPos;
    const glm::quat fromRot = rootRot * hand.stepFromRot;
    float best = 1e9f;
    constexpr int kSamples = 8;
    for (int k = 0; k <= kSamples; ++k) {
      const glm::vec3 local = glm::mix(base, tip, static_cast<float>(k) / kSamples);
      const glm::vec3 a = fromPos + fromRot * local;
      const glm::vec3 b = h->Position() + h->Rotation() * local;
      const glm::vec3 ab = b - a;
      const float len2 = glm::dot(ab, ab);
      const float u = len2 > 1e-10f ? std::clamp(glm::dot(point - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
      const float d = glm::length(a + ab * u - point);
      if (d < best) {
        best = d;
        reached = u;
      }
    }
  }
  BiteAt(along, hold, release, reached);
}

void RagdollRig::BiteAt(const glm::vec3& along, float hold, float release, float reached) {
  if (!built || !Enabled() || mode != RagdollMode::Animated) return;
  const float len = glm::length(along);
  if (!(len > 1e-4f)) return;
  const glm::vec3 dir = along / len;
  biteStart = GetTime().GameTime();
  biteHold = std::max(hold, 0.0f);
  biteRelease = std::max(release, 0.0f);
  glm::vec3 rootPos = GetTransform().Position();
  glm::quat rootRot = GetTransform().Rotation();
  if (PhysicsBody* r = rootBody.Get(); r && r->IsActiveAndEnabled() && &r->Object() == &Object())
    r->NextStepPose(rootPos, rootRot);
  const glm::quat rootInv = glm::inverse(rootRot);
  // The arm stops where the blade met the body: its motion onward is gone, what it had sideways stays,
  // and the drive holds it there. The contact was found after the step that carried the blade into the
  // body, so the arm goes back to where in that step it met it, at the body's surface rather than in it.
  for (std::size_t i = 0; i < kBoneCount; ++i) {
    LimbState& limb = limbs[i];
    PhysicsBody* b = limb.body.Get();
    if (!IsWeaponArm(static_cast<Bone>(i)) || !b || b->IsKinematic()) continue;
    const glm::vec3 nowPos = rootInv * (b->Position() - rootPos);
    const glm::quat nowRot = glm::normalize(rootInv * b->Rotation());
    if (limb.hasStepFrom) {
      limb.heldPos = glm::mix(limb.stepFromPos, nowPos, reached);
      limb.heldRot = glm::normalize(glm::slerp(limb.stepFromRot, nowRot, reached));
      b->Teleport(rootPos + rootRot * limb.heldPos, glm::normalize(rootRot * limb.heldRot));
    } else {
      limb.heldPos = nowPos;
      limb.heldRot = nowRot;
    }
    const glm::vec3 v = b->Velocity();
    const float onward = glm::dot(v, dir);
    if (onward > 0.0f) b->SetVelocity(v - dir * onward);
    b->SetAngularVelocity(glm::vec3(0.0f));
  }
}

float RagdollRig::BlowRecovery() const {
  if (blowStart < 0.0 || blowSeconds <= 0.0f) return 1.0f;
  const float t = static_cast<float>((GetTime().GameTime() - blowStart) / blowSeconds);
  if (t >= 1.0f) return 1.0f;
  // Gives way at once, then comes back, slowly at first.
  return blowGiveWay + (1.0f - blowGiveWay) * t * t;
}

void RagdollRig::ApplyBlow(const glm::vec3& point, const glm::vec3& impulse, float giveWay, float seconds) {
  if (!built || !Enabled()) return;
  if (mode == RagdollMode::Animated) {
    blowStart = GetTime().GameTime();
    blowSeconds = std::max(seconds, 0.0f);
    blowGiveWay = std::clamp(giveWay, 0.0f, 1.0f);
  }
  // Half into the limb that was struck, the rest shared by the trunk, so the body folds round the blow.
  LimbState* nearest = nullptr;
  float best = 1e9f;
  for (LimbState& limb : limbs)
    if (PhysicsBody* b = limb.body.Get()) {
      const float d = glm::length(b->Position() - point);
      if (d < best) {
        best = d;
        nearest = &limb;
      }
    }
  if (!nearest) return;
  if (PhysicsBody* b = nearest->body.Get(); b && !b->IsKinematic()) b->AddImpulseAtPosition(impulse * 0.5f, point);
  const Bone trunk[] = {Bone::Pelvis, Bone::Spine, Bone::Chest};
  for (Bone bone : trunk)
    if (PhysicsBody* b = Limb(bone); b && !b->IsKinematic()) b->AddImpulse(impulse * (0.5f / 3.0f));
}

PhysicsBody* RagdollRig::Limb(Bone bone) const {
  return bone == Bone::Count ? nullptr : limbs[static_cast<std::size_t>(IndexOf(bone))].body.Get();
}

Collider* RagdollRig::LimbCollider(Bone bone) const {
  return bone == Bone::Count ? nullptr : limbs[static_cast<std::size_t>(IndexOf(bone))].collider.Get();
}

SceneObject* RagdollRig::BoneObject(Bone bone) const {
  return bone == Bone::Count ? nullptr : limbs[static_cast<std::size_t>(IndexOf(bone))].bone.Get();
}

// ---- every step: drive -----------------------------------------------------------------------------

void RagdollRig::SlideRootUnderPelvis() {
  PhysicsBody* r = rootBody.Get();
  PhysicsBody* pelvis = limbs[0].body.Get();
  if (!r || !pelvis || r->IsKinematic() || !r->IsActiveAndEnabled() || &r->Object() != &Object()) return;
  glm::vec3 to = pelvis->Position() - r->Position();
  to.y = 0.0f;
  glm::vec3 v = to * kSlideRate;
  if (const float speed = glm::length(v); speed > kSlideSpeed) v *= kSlideSpeed / speed;
  r->SetVelocity({v.x, r->Velocity().y, v.z});
}

bool RagdollRig::Settle() {
  PhysicsBody* pelvis = limbs[0].body.Get();
  if (!pelvis) return false;
  if (pelvis->IsSleeping()) return true;
  bool still = true;
  for (const LimbState& limb : limbs)
    if (const PhysicsBody* b = limb.body.Get())
      still =
          still && glm::length(b->Velocity()) < kSettleSpeed.x && glm::length(b->AngularVelocity()) < kSettleSpeed.y;
  stillFor = still ? stillFor + static_cast<float>(Time::kFixedDelta) : 0.0f;
  if (stillFor < kSettleTime) return false;
  for (LimbState& limb : limbs)
    if (PhysicsBody* b = limb.body.Get()) b->Sleep();
  stillFor = 0.0f;
  return true;
}

void RagdollRig::OnPhysicsStep() {
  if (!built) return;
  if (knockedDown) SlideRootUnderPelvis();
  // A body that has come down rests: no muscles, no creeping, no cost, until something knocks it.
  if (mode != RagdollMode::Animated && Settle()) return;
  const float dt = static_cast<float>(Time::kFixedDelta);
  const Transform& rt = GetTransform();
  glm::vec3 rootPos = rt.Position();
  glm::quat rootRot = rt.Rotation();
  glm::vec3 rootVelocity(0.0f);
  if (PhysicsBody* r = rootBody.Get(); r && r->IsActiveAndEnabled() && &r->Object() == &Object()) {
    // The capsule's simulated pose, not the interpolated one its object shows between steps.
    r->NextStepPose(rootPos, rootRot);
    if (!r->IsKinematic()) rootVelocity = r->Velocity();
  }
  rootVelocityAtDrive = rootVelocity;
  // Where the root will be when the step ends: the limbs aim there, not a step behind.
  glm::vec3 predicted = rootPos + rootVelocity * dt;
  // What every limb's drive shares this step, worked out once.
  const float blow = BlowRecovery();
  const float rise = RiseRecovery();
  const float held = BiteHold();
  const glm::quat rootInv = glm::inverse(rootRot);
  // A pelvis far from its target means the fighter was placed or teleported: every limb is put there.
  bool snap = false;
  if (mode == RagdollMode::Animated && rise >= 1.0f)
    if (PhysicsBody* pelvis = limbs[0].body.Get())
      snap = glm::length(pelvis->Position() - (predicted + rootRot * limbs[0].targetPos)) > kSnapDistance;
  for (std::size_t i = 0; i < kBoneCount; ++i) {
    LimbState& limb = limbs[i];
    PhysicsBody* body = limb.body.Get();
    if (!body) continue;
    glm::vec3 pos = predicted + rootRot * limb.targetPos;
    glm::quat rot = rootRot * limb.targetRot;
    if (limb.hasLast) {
      limb.animVelocity = (pos - limb.lastWorldPos) / dt;
      limb.animAngularVelocity = AngularVelocityBetween(limb.lastWorldRot, rot, dt);
    } else {
      limb.animVelocity = rootVelocity;
      limb.animAngularVelocity = glm::vec3(0.0f);
    }
    limb.lastWorldPos = pos;
    limb.lastWorldRot = rot;
    limb.hasLast = true;
    const bool weaponArm = IsWeaponArm(static_cast<Bone>(i));
    if (weaponArm) {
      // Where a bite found in this step would hold the arm: outside what the blade is about to meet.
      limb.stepFromPos = rootInv * (body->Position() - rootPos);
      limb.stepFromRot = glm::normalize(rootInv * body->Rotation());
      limb.hasStepFrom = true;
    }
    if (mode == RagdollMode::Animated) {
      if (snap) {
        body->Teleport(pos, rot);
        body->SetVelocity(rootVelocity);
        body->SetAngularVelocity(glm::vec3(0.0f));
        continue;
      }
      float pin = PinOf(limb, blow, rise);
      glm::vec3 velocity = limb.animVelocity;
      glm::vec3 angular = limb.animAngularVelocity;
      // A bitten arm holds where its blade met the body, and gives way to the swing as the bite ends.
      if (weaponArm && held > 0.0f) {
        pos = glm::mix(pos, predicted + rootRot * limb.heldPos, held);
        rot = glm::slerp(rot, rootRot * limb.heldRot, held);
        velocity = glm::mix(velocity, rootVelocity, held);
        angular *= 1.0f - held;
      }
      if (pin > 0.0f) body->DriveToward(pos, rot, velocity, angular, pin * kPinFrequency, kPinDamping);
    } else if (mode == RagdollMode::Falling && i > 0) {
      PhysicsBody* parent = limbs[static_cast<std::size_t>(kBones[i].parent)].body.Get();
      float weight = std::clamp(fallingMuscleWeight, 0.0f, 1.0f);
      if (parent && weight > 0.0f)
        body->DriveRotationToward(parent->Rotation() * limb.targetLocal, weight * kPinFrequency, kMuscleDamping);
    }
  }
}

// ---- every frame: take the animated pose, show the physical one ------------------------------------

void RagdollRig::CaptureTargets() {
  SceneObject* pelvis = limbs[0].bone.Get();
  if (!pelvis) return;
  const Transform& rt = GetTransform();
  glm::quat rootInv = glm::inverse(rt.Rotation());
  glm::vec3 rootPos = rt.Position();
  const Transform* top = pelvis->GetTransform().Parent();
  glm::vec3 basePos = top ? top->Position() : glm::vec3(0.0f);
  glm::quat baseRot = top ? top->Rotation() : glm::quat(1, 0, 0, 0);
  glm::vec3 scale = top ? top->LossyScale() : glm::vec3(1.0f);
  std::array<glm::vec3, kBoneCount> worldPos{};
  std::array<glm::quat, kBoneCount> worldRot{};
  for (std::size_t i = 0; i < kBoneCount; ++i) {
    LimbState& limb = limbs[i];
    SceneObject* bone = limb.bone.Get();
    if (!bone) return;
    const Transform& t = bone->GetTransform();
    glm::quat local = t.LocalRotation();
    // A bone still holding what the rig put there was not animated this frame: keep the last target.
    bool untouched = limb.hasWritten && local.x == limb.written.x && local.y == limb.written.y &&
                     local.z == limb.written.z && local.w == limb.written.w;
    if (!untouched) limb.targetLocal = local;
    int parent = kBones[i].parent;
    glm::vec3 ppos = parent < 0 ? basePos : worldPos[static_cast<std::size_t>(parent)];
    glm::quat prot = parent < 0 ? baseRot : worldRot[static_cast<std::size_t>(parent)];
    worldPos[i] = ppos + prot * (scale * t.LocalPosition());
    worldRot[i] = prot * limb.targetLocal;
    // Limp or falling, the bones show physics: only the joint rotations still steer the muscles.
    if (mode != RagdollMode::Animated) continue;
    limb.targetPos = rootInv * (worldPos[i] - rootPos);
    limb.targetRot = glm::normalize(rootInv * worldRot[i]);
  }
  const auto chest = static_cast<std::size_t>(IndexOf(Bone::Chest));
  FitSwing(worldPos[chest], worldRot[chest], scale);
}

void RagdollRig::KeepSwingClearOf(const glm::vec3& axis, float bottom, float top, float clear, const glm::vec3& from,
                                  const glm::vec3& to) {
  room = {axis, bottom, top, clear, from, to};
  hasRoom = true;
}

void RagdollRig::FitSwing(const glm::vec3& chestPos, const glm::quat& chestRot, const glm::vec3& scale) {
  const bool wanted = hasRoom && mode == RagdollMode::Animated;
  hasRoom = false;
  if (mode != RagdollMode::Animated) {
    swingPull = 0.0f;
    shownRoomLive = false;
    return;
  }
  shownRoomLive = wanted;
  if (wanted) shownRoom = room;
  if (!wanted && swingPull <= 0.0f) {
    hasLastWeapon = false;
    return;
  }
  const auto u = static_cast<std::size_t>(IndexOf(Bone::UpperArmR));
  const auto f = static_cast<std::size_t>(IndexOf(Bone::ForearmR));
  const auto h = static_cast<std::size_t>(IndexOf(Bone::HandR));
  // The arm as animated, in world space.
  std::array<glm::vec3, 3> pos{};
  std::array<glm::quat, 3> rot{};
  rot[0] = chestRot * limbs[u].targetLocal;
  pos[0] = chestPos + chestRot * (scale * limbs[u].bone->GetTransform().LocalPosition());
  rot[1] = rot[0] * limbs[f].targetLocal;
  pos[1] = pos[0] + rot[0] * (scale * limbs[f].bone->GetTransform().LocalPosition());
  rot[2] = rot[1] * limbs[h].targetLocal;
  pos[2] = pos[1] + rot[1] * (scale * limbs[h].bone->GetTransform().LocalPosition());
  const glm::vec3 shoulder = pos[0];
  auto rawPoint = [&](const glm::quat& turn, int k) {
    const glm::vec3 p = pos[2] + rot[2] * glm::mix(room.from, room.to, static_cast<float>(k) / kWeaponSamples);
    return shoulder + turn * (p - shoulder);
  };
  // The physical arm trails its target by a few frames (the drive is a spring): the weapon is kept clear
  // both where the animation has it now and where it is heading, `kLead` frames on at its pace.
  const glm::quat rootRot = GetTransform().Rotation();
  const glm::quat rootInv = glm::inverse(rootRot);
  const glm::vec3 rootPos = GetTransform().Position();
  std::array<glm::vec3, kWeaponSamples + 1> lead{};
  for (int k = 0; k <= kWeaponSamples; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const glm::vec3 local = rootInv * (rawPoint(glm::quat(1, 0, 0, 0), k) - rootPos);
    glm::vec3 step = hasLastWeapon ? local - lastWeapon[i] : glm::vec3(0.0f);
    if (const float len = glm::length(step); len > kMaxStep) step *= kMaxStep / len;
    lead[i] = rootRot * step * kLead;
    lastWeapon[i] = local;
  }
  hasLastWeapon = true;
  auto weaponPoint = [&](const glm::quat& turn, int k, bool ahead) {
    const glm::vec3 p =
        rawPoint(glm::quat(1, 0, 0, 0), k) + (ahead ? lead[static_cast<std::size_t>(k)] : glm::vec3(0.0f));
    return shoulder + turn * (p - shoulder);
  };
  auto distance = [&](const glm::vec3& p) { return glm::length(glm::vec2(p.x - room.axis.x, p.z - room.axis.z)); };
  auto inBand = [&](const glm::vec3& p) { return p.y >= room.bottom && p.y <= room.top; };
  // How far the weapon's deepest point comes inside the room it must leave (> 0: too near), with the
  // arm turned about the shoulder by `turn`.
  auto intrusion = [&](const glm::quat& turn) {
    float worst = -1e9f;
    for (int k = 0; k <= kWeaponSamples; ++k)
      for (bool ahead : {false, true})
        if (const glm::vec3 p = weaponPoint(turn, k, ahead); inBand(p))
          worst = std::max(worst, room.clear - distance(p));
    return worst;
  };
  float needed = 0.0f;
  if (wanted) {
    // The arm turns about the shoulder the way that carries the point nearest the fighter's line
    // straight away from it: a sweep is held at the body's side, a chop above it, a thrust short of it.
    const glm::quat none(1, 0, 0, 0);
    int nearest = -1;
    float best = 1e9f;
    bool nearestAhead = false;
    for (int k = 0; k <= kWeaponSamples; ++k)
      for (bool ahead : {false, true})
        if (const glm::vec3 p = weaponPoint(none, k, ahead); inBand(p) && distance(p) < best) {
          best = distance(p);
          nearest = k;
          nearestAhead = ahead;
        }
    if (nearest >= 0 && intrusion(none) > 0.0f) {
      const glm::vec3 p = weaponPoint(none, nearest, nearestAhead);
      glm::vec3 away(p.x - room.axis.x, 0.0f, p.z - room.axis.z);
      if (glm::length(away) < 1e-3f) away = glm::vec3(shoulder.x - room.axis.x, 0.0f, shoulder.z - room.axis.z);
      glm::vec3 axis = glm::cross(p - shoulder, away);
      if (glm::length(axis) < 1e-5f) axis = glm::cross(glm::vec3(0, 1, 0), away);
      if (glm::length(axis) > 1e-5f) {
        axis = glm::normalize(axis);
        // The turn's axis follows the swing smoothly, not jumping from one frame to the next.
        pullAxis = swingPull > 0.0f ? glm::normalize(glm::mix(pullAxis, axis, kAxisFollow)) : axis;
        needed = 1.0f;
        if (intrusion(glm::angleAxis(kMaxPull, pullAxis)) <= 0.0f) {
          float lo = 0.0f;
          for (int k = 0; k < 8; ++k) {
            const float mid = 0.5f * (lo + needed);
            (intrusion(glm::angleAxis(mid * kMaxPull, pullAxis)) > 0.0f ? lo : needed) = mid;
          }
        }
      }
    }
  }
  const float dt = static_cast<float>(GetTime().DeltaTime());
  swingPull =
      needed > swingPull ? std::min(needed, swingPull + kPullRise * dt) : std::max(needed, swingPull - kPullFall * dt);
  if (swingPull <= 0.0f) return;
  const glm::quat turn = glm::angleAxis(swingPull * kMaxPull, pullAxis);
  const std::size_t arm[] = {u, f, h};
  for (std::size_t k = 0; k < 3; ++k) {
    limbs[arm[k]].targetPos = rootInv * (shoulder + turn * (pos[k] - shoulder) - rootPos);
    limbs[arm[k]].targetRot = glm::normalize(rootInv * (turn * rot[k]));
  }
}

void RagdollRig::ApplyPose() {
  for (const LimbState& limb : limbs)
    if (!limb.body || !limb.bone || !limb.body->IsActiveAndEnabled() || limb.body->IsKinematic()) return;
  SceneObject* pelvis = limbs[0].bone.Get();
  const Transform* top = pelvis->GetTransform().Parent();
  glm::quat baseRot = top ? top->Rotation() : glm::quat(1, 0, 0, 0);
  std::array<glm::quat, kBoneCount> shown{};
  for (std::size_t i = 0; i < kBoneCount; ++i) {
    LimbState& limb = limbs[i];
    Transform& t = limb.bone->GetTransform();
    int parent = kBones[i].parent;
    glm::quat prot = parent < 0 ? baseRot : shown[static_cast<std::size_t>(parent)];
    glm::quat rot = limb.body->InterpolatedRotation();
    t.SetLocalRotation(glm::inverse(prot) * rot);
    limb.written = t.LocalRotation();
    limb.hasWritten = true;
    shown[i] = prot * limb.written;
  }
  // Limp, falling or getting up, the body lies where physics put it; alive, the pelvis stays on the
  // animation.
  if (mode != RagdollMode::Animated || RiseRecovery() < 1.0f)
    pelvis->GetTransform().SetPosition(limbs[0].body->InterpolatedPosition());
  else if (shownRoomLive)
    ShowWeaponClear(shown[static_cast<std::size_t>(IndexOf(Bone::Chest))]);
}

void RagdollRig::ShowWeaponClear(const glm::quat& chestRot) {
  Transform& upper = limbs[static_cast<std::size_t>(IndexOf(Bone::UpperArmR))].bone->GetTransform();
  const Transform& hand = limbs[static_cast<std::size_t>(IndexOf(Bone::HandR))].bone->GetTransform();
  const SwingRoom& r = shownRoom;
  // The limbs trail their pulled-in targets, and a blade moves a body's width in a step: what is shown
  // of the arm turns about the shoulder, out of the room, where physics alone would carry it in.
  for (int pass = 0; pass < 3; ++pass) {
    const glm::vec3 shoulder = upper.Position();
    const glm::vec3 grip = hand.Position();
    const glm::quat turn = hand.Rotation();
    float worst = 0.0f;
    glm::vec3 deepest(0.0f), out(0.0f);
    for (int k = 0; k <= kWeaponSamples; ++k) {
      const glm::vec3 p = grip + turn * glm::mix(r.from, r.to, static_cast<float>(k) / kWeaponSamples);
      if (p.y < r.bottom || p.y > r.top) continue;
      const glm::vec2 away(p.x - r.axis.x, p.z - r.axis.z);
      const float d = glm::length(away);
      if (r.clear - d <= worst) continue;
      worst = r.clear - d;
      deepest = p;
      out = d > 1e-4f ? glm::vec3(away.x / d, 0.0f, away.y / d) : glm::vec3(0.0f);
    }
    if (worst <= 0.0f || glm::length(out) < 0.5f) return;
    const glm::vec3 arm = deepest - shoulder;
    const glm::vec3 axis = glm::cross(arm, out);
    const float len = glm::length(axis);
    if (len < 1e-3f) return;
    // Turning by `a` about `axis` moves the point along `out` by about a * len.
    const glm::quat by = glm::angleAxis(std::min(worst / len, kMaxShownTurn), axis / len);
    const glm::quat world = by * upper.Rotation();
    upper.SetLocalRotation(glm::normalize(glm::inverse(chestRot) * world));
    limbs[static_cast<std::size_t>(IndexOf(Bone::UpperArmR))].written = upper.LocalRotation();
  }
}

void RagdollRig::OnAfterFrame() {
  if (!built) return;
  // A body lying asleep, its animator stopped, shows what it showed last frame: a crowd's dead skip
  // the work. Anything that wakes it, starts the animator or moves the fighter brings the work back.
  const bool resting = RestingUnchanged();
  if (resting && restShown) return;
  CaptureTargets();
  ApplyPose();
  restShown = resting;
  if (resting) {
    const Transform* top = limbs[0].bone ? limbs[0].bone->GetTransform().Parent() : nullptr;
    restTopPos = top ? top->Position() : glm::vec3(0.0f);
    restTopRot = top ? top->Rotation() : glm::quat(1, 0, 0, 0);
  }
}

bool RagdollRig::RestingUnchanged() const {
  if (mode == RagdollMode::Animated || knockedDown) return false;
  if (const Animator* a = animator.Get(); a && a->IsActiveAndEnabled()) return false;
  for (const LimbState& limb : limbs) {
    const PhysicsBody* b = limb.body.Get();
    if (!b || !limb.bone || !b->IsSleeping()) return false;
  }
  if (!restShown) return true;
  const Transform* top = limbs[0].bone->GetTransform().Parent();
  const glm::vec3 p = top ? top->Position() : glm::vec3(0.0f);
  const glm::quat r = top ? top->Rotation() : glm::quat(1, 0, 0, 0);
  return p == restTopPos && r == restTopRot;
}

void RagdollRig::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  static constexpr const char* kModes[] = {"animated", "falling", "sleep"};
  out["mode"] = kModes[static_cast<int>(mode)];
  out["pinWeight"] = pinWeight;
  out["fallingMuscleWeight"] = fallingMuscleWeight;
  out["built"] = built;
  out["knockedDown"] = IsKnockedDown();
}

}  // namespace rb
