// PlayerHP: the player fighter's health. Shows it on the level's "HPText" and "HPBar", halves the
// damage while the fighter blocks, and at the first hit that leaves it at 0 or less kills the
// fighter, reports the loss to the match manager and makes every enemy drop the player as target.
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"
#include "fighters/FighterHealth.h"

namespace rb {

class AudioEmitter;
class TextLabel;
class Image;
class Animator;
class RagdollRigidbodyController;

class PlayerHP final : public FighterHealth {
  RB_BEHAVIOUR(PlayerHP)
 public:
  Ref<AudioEmitter> audioSource;                      // scene; plays the hit sounds
  std::vector<ClipRef> hitSounds;                     // scene; one drawn per hit
  float hP = 100.0f;                                  // scene, run time; may go below 0
  Ref<TextLabel> hpText;                              // first frame: "HPText"
  Ref<Image> hpBar;                                   // first frame: "HPBar"
  Ref<RagdollRigidbodyController> ragdollController;  // scene; IsBlocking on each hit, Die at death
  Ref<Animator> animator;                             // first frame: the one on this object

  // One hit of a weapon (or the console's damage command).
  void TakeDamage(float damage) override;

  void OnFirstFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void ShowHealth();
};

}  // namespace rb
