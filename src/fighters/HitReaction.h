// HitReaction: how a fighter shows that a blow landed, on top of what its health does. It hears its
// own health's Damaged signal and: flashes the body; pushes the blow's impulse into the ragdoll, whose
// drive gives way and recovers (a stagger; heavy weapons buckle it longer); all but holds its
// animation for a moment (a hit-stop of its own clock only: the match clock, the countdown and the
// time scale run on), and the wielder's swing with it; kicks the camera shake by the blow; and on a blocked blow throws
// sparks. An unguarded blow bites: the wielder's blade stops in the body it met. A blocked blow clangs off the guard (a
// parry, the guard raised just in time, rings brighter) and the attacker's weapon recoils: its arm is thrown back and
// its swing stops hurting. A hard unblocked blow of a heavy weapon knocks the fighter down: the rig lets the body fall,
// it lies for kDownSeconds, then gets up over kRiseSeconds; it neither walks nor attacks meanwhile.
#pragma once

#include <glm/glm.hpp>

#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class Animator;
class AudioEmitter;
class CameraShake;
class FighterHealth;
class ParticleSystem;
class PhysicsBody;
class RagdollRig;
class SceneObject;
struct Blow;
struct DamageReport;

class HitReaction : public Behaviour {
  RB_BEHAVIOUR(HitReaction)
 public:
  static constexpr double kHitStopSeconds = 0.06;
  static constexpr float kFlashSeconds = 0.2f;
  static constexpr float kStaggerGiveWay = 0.12f;  // share of the drive left at the blow
  static constexpr float kStaggerSeconds = 0.5f;
  static constexpr float kHeavyGiveWay = 0.0f;  // axe and mace: the body buckles
  static constexpr float kHeavySeconds = 1.0f;
  static constexpr float kRootShare = 0.2f;          // of the impulse that shoves the walking capsule back
  static constexpr float kFullShakeImpulse = 80.0f;  // newton-seconds that shake the camera fully
  static constexpr float kKnockDownImpulse = 50.0f;  // newton-seconds of a heavy blow that floor a fighter
  static constexpr double kDownSeconds = 1.0;        // lying on the ground
  static constexpr float kRiseSeconds = 0.7f;        // getting back up
  static constexpr double kKnockDownGrace = 1.0;     // on its feet again, the next knock-down waits this long
  static constexpr double kSwingHoldSpacing = 0.4;   // the wielder's own hit-stop comes at most this often
  static constexpr double kParrySeconds = 0.25;      // a guard raised this recently parries
  static constexpr float kRecoilShare = 0.4f;        // of the blow's push thrown back into the attacker's arm
  static constexpr float kParryRecoilShare = 0.7f;
  static constexpr float kRecoilGiveWay = 0.35f;
  static constexpr float kRecoilSeconds = 0.35f;
  static constexpr float kBiteHoldSeconds = 0.2f;     // the wielder's arm holds where its blade met a body
  static constexpr float kBiteReleaseSeconds = 0.3f;  // then follows its swing again
  static constexpr float kLimbPushShare = 0.15f;      // of a blow's push that knocks a limb it met aside
  static constexpr float kLimbGiveWay = 0.4f;         // and the drive gives way that far, for a moment
  static constexpr float kLimbGiveWaySeconds = 0.3f;

  Ref<FighterHealth> health;         // the one on this object when left empty
  Ref<RagdollRig> rig;               // likewise
  Ref<Animator> animator;            // likewise
  Ref<CameraShake> shake;            // first frame: the scene's, if any
  Ref<AudioEmitter> audioSource;     // plays the clangs
  std::vector<ClipRef> blockSounds;  // a blow on the guard, one drawn each time
  std::vector<ClipRef> parrySounds;  // a parry

  int Reactions() const { return reactions; }
  int KnockDowns() const { return knockDowns; }
  int Recoils() const { return recoils; }
  int Bites() const { return bites; }
  int LimbsStruck() const { return limbsStruck; }

  // This fighter's blow landed on a living body: its own swing holds for the hit-stop too, at most once
  // in kSwingHoldSpacing (a blade resting in a body touches it again and again).
  void HoldSwing();
  // This fighter's blow met a guard: the arm is thrown back against the blade's motion and the
  // swing's window shuts.
  void Recoil(const Blow& blow, bool parried);
  // This fighter's blow landed on a living body unguarded: the blade stops where it met it and the arm
  // gives way, so it rests in the body and glances off rather than passing through. The swing's
  // animation, its timing and its window run on as they were. `target` is the fighter struck and `limb`
  // the bone the blade met ("" for the body itself); both go into the "bite" trace record.
  void Bite(const Blow& blow, const SceneObject& target, std::string_view limb);
  // A blade met one of this fighter's limbs (an arm held out, a leg, the head) rather than its body: the
  // limb is knocked along the blade's motion, and the wielder's blade stops there as on the body. It
  // hurts nothing: only a blow on the body takes health.
  void LimbStruck(const Blow& blow, PhysicsBody& limb);

  void OnCreate() override;
  void OnFirstFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void React(const DamageReport& hit);
  void Sparks(const glm::vec3& at);
  ParticleSystem& SparksEmitter();
  bool TryKnockDown(const DamageReport& hit);
  Sequence GetUpLater();
  int reactions = 0;
  int knockDowns = 0;
  int recoils = 0;
  int bites = 0;
  int limbsStruck = 0;
  double lastSwingHold = -1e9;
  double downSince = 0.0;
  double standingFrom = -1e9;             // game time from which the fighter may be floored again
  static constexpr int kSparksRoom = 96;  // a few blocks' sparks in the air at once, at the highest quality
  Ref<ParticleSystem> sparks;             // the block sparks' emitter, a child made at the first frame
};

}  // namespace rb
