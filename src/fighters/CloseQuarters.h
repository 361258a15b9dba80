// CloseQuarters: a swing at a fighter standing nearer than the weapon is long. While its fighter
// swings, it finds the nearest living fighter in front within the weapon's reach and has the rig pull
// the weapon arm in (RagdollRig::KeepSwingClearOf) so that the weapon stays out of that fighter's
// centre line: the blade meets the body's front, where the bite stops it, rather than sweeping through.
// Damage, timings and the attack window are the animation's and the weapon's own; only the arm's pose
// changes. It sits on the root of every fighter, beside the rig and the animator.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class Animator;
class FighterHealth;
class RagdollRig;
class SceneObject;

class CloseQuarters : public Behaviour {
  RB_BEHAVIOUR(CloseQuarters)
 public:
  // How near the weapon may come to the centre line of the fighter it is swung at (metres): well inside
  // the body's capsule, so the blade still meets it, and short of the middle.
  static constexpr float kClear = 0.15f;
  // A fighter counts as in front within this angle of the facing (its cosine).
  static constexpr float kFrontCosine = 0.2f;
  // From the fighter's axis to the weapon hand at full stretch, and the struck body's half width.
  static constexpr float kArmReach = 0.7f;
  static constexpr float kBodyRadius = 0.3f;
  // Weapons shorter than this (fists) never pass through a body.
  static constexpr float kShortest = 0.35f;
  // Seconds after a swing's state has ended during which the arm's way back is still watched.
  static constexpr double kLinger = 0.6;
  // The frames between two looks through every fighter for the nearest in front.
  static constexpr int kSearchEvery = 3;

  Ref<RagdollRig> rig;      // the one on this object when left empty
  Ref<Animator> animator;   // likewise
  Ref<SceneObject> target;  // run time: the fighter the swing keeps clear of, if any

  void OnFirstFrame() override;
  void OnFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  bool Swinging();
  // The weapon in the right hand, as the part from the grip to its far end in the hand's frame.
  bool Weapon(glm::vec3& from, glm::vec3& to) const;
  // How far the fighter of `health` stands, if it is one to keep clear of within `reach` (else < 0).
  float Distance(const FighterHealth& health, float reach, const glm::vec2& facing) const;
  SceneObject* Nearest(float reach);
  int searchIn = 0;         // frames until the crowd is looked through again
  int swingLayer = -1;      // the animator's layer that plays the attacks
  double lastSwing = -1.0;  // game time the fighter was last seen swinging
};

}  // namespace rb
