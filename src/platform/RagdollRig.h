// RagdollRig: the physical ragdoll on a fighter's root. It gives each skeleton bone a limb body and
// collider (layer Ragdoll) joined by cone-twist and hinge joints with anatomical limits. While the
// fighter lives the limbs follow the animated pose through drive springs as strong as the pin weight,
// and the bones show the limbs' rotations, so a hit makes the fighter wobble. Sleep mode drops every
// limb limp; falling mode keeps weak muscles toward the animated pose (the animator's "Fall" state).
// A knock-down is falling mode for a moment, and the get-up brings the drive back from where the
// body lies.
// The fighter's root body and capsule are separate: they walk, and they take the hits.
//
// Disabled, the rig is inert: its limbs are kinematic and ride on the animated bones.
#pragma once

#include <array>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/Skeleton.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class Animator;
class Collider;
class Joint;
class PhysicsBody;
class SceneObject;

enum class RagdollMode {
  Animated,  // limbs pinned to the animation
  Falling,   // weak muscles toward the animated pose
  Sleep,     // limp, every limb fully physical
};

class RagdollRig : public Behaviour {
  RB_BEHAVIOUR(RagdollRig)

 public:
  // --- configured in the template ---
  float pinWeight = 0.85f;            // 0..1: how hard living limbs follow the animation
  float fallingMuscleWeight = 0.15f;  // 0..1: the muscles' strength in falling mode
  float totalMass = 70.0f;            // kilograms, shared out by the skeleton's mass shares
  double disableAnimatorDelay = 2.5;  // seconds after the switch to sleep mode
  Ref<Animator> animator;             // the driven state machine; the one on this object when left empty

  RagdollMode Mode() const { return mode; }
  // Every limb fully physical, muscles off: the body drops limp. Also resets the override blends and
  // disables the driven animator `disableAnimatorDelay` seconds later.
  void SwitchToSleepMode();
  // Weak muscles toward the animated pose; gravity takes the rest.
  void SwitchToFallingMode();
  // Back to the pin weight on every limb.
  void ResetOverrideBlends();
  // Disables the driven animator after `seconds` of game time (a later call replaces an earlier one).
  void DisableAnimatorAfter(double seconds);

  // A blow: `impulse` (newton-seconds) into the limb nearest `point`, a share into the trunk. While the
  // fighter lives, the drive toward the animated pose gives way to `giveWay` (0..1 of the pin weight)
  // and recovers over `seconds` of game time, so the body staggers; limp, the impulse alone carries it.
  void ApplyBlow(const glm::vec3& point, const glm::vec3& impulse, float giveWay, float seconds);
  // 0..1: how far the drive has given way now (1 while none).
  float BlowRecovery() const;
  // A landed blow, felt by the wielder: the weapon arm stops where the blade met the body. Its motion
  // along `along` is taken out, and the arm's drive holds the pose it had at the contact for `hold`
  // seconds instead of following the swing, then lets go back to the animation over `release` seconds,
  // so the blade rests against what it struck and glances off it rather than passing through. The contact
  // is found after the step that brought the blade into the body, so the pose held is the one the arm
  // had as that step began, just short of it.
  void Bite(const glm::vec3& along, float hold, float release);
  // The same, knowing where: the blade (`base` to `tip` in the weapon hand's frame) touched `point`. The
  // arm goes back to where in the step the blade's path came nearest that point, not to the step's start.
  void Bite(const glm::vec3& along, float hold, float release, const glm::vec3& point, const glm::vec3& base,
            const glm::vec3& tip);
  // 0..1: how much the weapon arm holds the pose of the contact now (0 while none).
  float BiteHold() const;

  // A fighter stands nearer than the weapon is long, on the vertical line through `axis` (world): the
  // weapon arm's swing is turned back about the shoulder, away from that line, just far enough that no point of the
  // weapon (`from` to `to` in the weapon hand's frame) between the heights `bottom` and `top` comes nearer than `clear`
  // to that line. The blade then meets the body's front, where a bite stops it, instead of sweeping through it. Called
  // each frame while it holds; the pull follows at a limited pace each way, so a fighter walking into a swing already
  // under way bends it without a snap, and the arm eases back into the plain swing once the call stops.
  void KeepSwingClearOf(const glm::vec3& axis, float bottom, float top, float clear, const glm::vec3& from,
                        const glm::vec3& to);
  // 0..1: how far the swing is pulled in now (0: the animation's own).
  float SwingPull() const { return swingPull; }

  // A knock-down: from the animated pose, the drive lets go of every limb, the pelvis too, and the
  // body falls under weak muscles as in falling mode; while it lies, the walking capsule slides in
  // under it. False when the fighter was not standing (down, rising, dead) or the rig is inert.
  bool KnockDown();
  // From a knock-down back on its feet: the drive toward the animated pose returns over `seconds` of
  // game time, lifting the body from where it lies. False when it was not down.
  bool GetUp(float seconds);
  bool IsDown() const { return knockedDown; }
  // Down, or not yet back on its feet.
  bool IsKnockedDown() const { return knockedDown || RiseRecovery() < 1.0f; }
  // 0..1: how far the drive has come back since the get-up began (1 when standing).
  float RiseRecovery() const;

  // A per-limb pin weight that overrides `pinWeight` until ResetOverrideBlends (hit reactions).
  void SetPinOverride(Bone bone, float weight);
  float EffectivePin(Bone bone) const;

  PhysicsBody* Limb(Bone bone) const;
  Collider* LimbCollider(Bone bone) const;
  SceneObject* BoneObject(Bone bone) const;
  bool Built() const { return built; }

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFirstFrame() override;
  void OnPhysicsStep() override;
  void OnAfterFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  struct LimbState {
    Ref<SceneObject> bone;
    Ref<PhysicsBody> body;
    Ref<Collider> collider;
    Ref<Joint> joint;
    glm::vec3 targetPos{0.0f};  // animated pose relative to the root object
    glm::quat targetRot{1, 0, 0, 0};
    glm::quat targetLocal{1, 0, 0, 0};  // animated rotation relative to the parent bone
    glm::vec3 lastWorldPos{0.0f};       // the drive's world target at the previous step
    glm::quat lastWorldRot{1, 0, 0, 0};
    bool hasLast = false;
    glm::vec3 animVelocity{0.0f};  // how the animation moved the limb over the last step
    glm::vec3 animAngularVelocity{0.0f};
    glm::quat written{1, 0, 0, 0};  // the local rotation the rig last put on the bone
    bool hasWritten = false;
    float pinOverride = -1.0f;  // < 0: none
    glm::vec3 heldPos{0.0f};    // the pose a bite holds, relative to the root object
    glm::quat heldRot{1, 0, 0, 0};
    glm::vec3 stepFromPos{0.0f};  // the weapon arm's pose as the last step began, relative to the root
    glm::quat stepFromRot{1, 0, 0, 0};
    bool hasStepFrom = false;
  };

  struct SwingRoom {
    glm::vec3 axis{0.0f};
    float bottom = 0.0f;
    float top = 0.0f;
    float clear = 0.0f;
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
  };

  static bool IsWeaponArm(Bone bone);
  float PinOf(const LimbState& limb, float blow, float rise) const;  // EffectivePin with the shared factors
  // Pulls the weapon arm's targets in (CaptureTargets' world pose of the chest, the arm's animated local
  // rotations) as far as the swing room asks.
  // What is shown of the weapon arm, turned about the shoulder out of the room it must leave.
  void ShowWeaponClear(const glm::quat& chestRot);
  void FitSwing(const glm::vec3& shoulderParentPos, const glm::quat& shoulderParentRot, const glm::vec3& scale);
  void BiteAt(const glm::vec3& along, float hold, float release, float reached);
  bool Build();
  void CaptureTargets();
  void ApplyPose();
  void SetLimbsPhysical(bool physical);
  void SeedVelocities();
  void GoLimp();
  bool Settle();  // true while the limp body lies asleep
  // Limp, asleep, no animator running and the fighter where it was when the rest pose was shown.
  bool RestingUnchanged() const;
  void SlideRootUnderPelvis();
  Sequence DisableAnimatorLater(double seconds);

  std::array<LimbState, kBoneCount> limbs;
  Ref<PhysicsBody> rootBody;
  glm::vec3 rootVelocityAtDrive{0.0f};  // the root body's velocity when the limbs were last driven
  RagdollMode mode = RagdollMode::Animated;
  bool built = false;
  bool failed = false;
  int disableSequence = 0;
  float stillFor = 0.0f;       // seconds the limp body has been all but still
  bool restShown = false;      // the pose shown last frame is the one the resting body lies in
  glm::vec3 restTopPos{0.0f};  // where the bones' parent was then
  glm::quat restTopRot{1, 0, 0, 0};
  double blowStart = -1.0;  // game time of the last blow; negative when none
  float blowSeconds = 0.0f;
  float blowGiveWay = 1.0f;
  double biteStart = -1.0;  // game time of the last bite; negative when none
  float biteHold = 0.0f;
  float biteRelease = 0.0f;
  SwingRoom room;
  SwingRoom shownRoom;  // what the arm shown this frame keeps the weapon out of
  bool shownRoomLive = false;
  bool hasRoom = false;                   // a KeepSwingClearOf call since the last frame
  std::array<glm::vec3, 9> lastWeapon{};  // the weapon's points as animated last frame, relative to the root
  bool hasLastWeapon = false;
  float swingPull = 0.0f;                // 0..1 of the most the arm is turned back
  glm::vec3 pullAxis{1.0f, 0.0f, 0.0f};  // world axis through the shoulder it is turned about
  bool knockedDown = false;
  double riseStart = -1.0;  // game time the get-up began; negative when none
  float riseSeconds = 0.0f;
};

}  // namespace rb
