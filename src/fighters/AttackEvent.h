// AttackEvent: receives the events a fighter's animations raise by name. `Attack` and `StopAttack`
// open and close the attack window (the weapon colliders on and off); `PlayFootstepSound` and
// `PlaySwordSound` play a step or a swing. It sits on the object of the fighter's Animator.
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class AudioEmitter;
class Collider;
class SceneObject;

class AttackEvent : public Behaviour {
  RB_BEHAVIOUR(AttackEvent)
 public:
  // --- Fields (all configured in the template) ---
  std::vector<Ref<Collider>> swordCollider;  // the weapon colliders, switched together
  Ref<AudioEmitter> audioSource;             // plays the footsteps
  std::vector<ClipRef> footstepSounds;       // one drawn per step
  Ref<AudioEmitter> swordAudioSource;        // plays the swings
  std::vector<ClipRef> swingSounds;          // one drawn per swing

  // Raised by name from the animation clips.
  void Attack();      // every weapon collider on, then the swing emitter plays its clip
  void StopAttack();  // every weapon collider off
  void PlayFootstepSound();
  void PlaySwordSound();

  // The fighter died: its colliders go off and no later `Attack` turns them on again, so an attack
  // cut off by the death cannot keep hurting.
  void Disarm();
  bool Disarmed() const { return disarmed; }

  // Disarms every AttackEvent in the fighter's tree and switches off the collider of every weapon
  // (every object with a SwordBloodSpawner) in it, inactive parts included.
  static void DisarmFighter(SceneObject& fighterRoot);

  void OnCreate() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void SwitchColliders(bool on);
  bool disarmed = false;
};

}  // namespace rb
