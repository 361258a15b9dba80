// HitReaction: how a fighter shows that a blow landed, on top of what its health does. It hears its
// own health's Damaged signal and: flashes the body; pushes the blow's impulse into the ragdoll, whose
// drive gives way and recovers (a stagger; heavy weapons buckle it longer); all but holds its
// animation for a moment (a hit-stop of its own clock only: the match clock, the countdown and the
// time scale run on); kicks the camera shake by the blow; and on a blocked blow throws sparks.
// A hard unblocked blow of a heavy weapon knocks the fighter down: the rig lets the body fall, it
// lies for kDownSeconds, then gets up over kRiseSeconds; it neither walks nor attacks meanwhile.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class Animator;
class CameraShake;
class FighterHealth;
class RagdollRig;
class SceneObject;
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

  Ref<FighterHealth> health;  // the one on this object when left empty
  Ref<RagdollRig> rig;        // likewise
  Ref<Animator> animator;     // likewise
  Ref<CameraShake> shake;     // first frame: the scene's, if any

  int Reactions() const { return reactions; }
  int KnockDowns() const { return knockDowns; }

  void OnCreate() override;
  void OnFirstFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void React(const DamageReport& hit);
  void Sparks(const glm::vec3& at);
  bool TryKnockDown(const DamageReport& hit);
  Sequence GetUpLater();
  int reactions = 0;
  int knockDowns = 0;
  double downSince = 0.0;
  double standingFrom = -1e9;  // game time from which the fighter may be floored again
};

}  // namespace rb
