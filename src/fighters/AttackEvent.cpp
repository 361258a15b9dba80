/*
 * Turns named animation events into attack windows and fighter sounds. OnCreate hooks the handlers
 * onto the Animator of the same object, and from then on the animation's timing decides when a
 * window opens, when it closes and when a sound plays. Attack, StopAttack and Disarm all switch
 * the weapons through SwitchColliders; Attack checks the disarmed flag first, so a death outlasts
 * events still to come.
 */
#include "fighters/AttackEvent.h"

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "fighters/FighterMath.h"
#include "fighters/SwordBloodSpawner.h"
#include "platform/RagdollRig.h"

namespace rb {

namespace {

// Draws one clip; null (and an error naming the field) for an empty list, which the template must not have.
const ClipRef* DrawClip(AttackEvent& self, const std::vector<ClipRef>& clips, const char* field) {
  if (clips.empty()) {
    self.GetLog().Errorf("[AttackEvent] {}: список {} пуст", self.Object().Path(), field);
    return nullptr;
  }
  // Points into the caller's list, so it holds only while that list is unchanged; both callers use
  // it at once.
  return &clips[static_cast<std::size_t>(self.GetRandom().Range(static_cast<int>(clips.size())))];
}

}  // namespace

void AttackEvent::OnCreate() {
  Animator* animator = Object().GetComponent<Animator>();
  if (!animator) {
    GetLog().Errorf("[AttackEvent] {}: на объекте нет Animator, события атаки не придут", Object().Path());
    return;
  }
  // The names are the only link to the animation clips: an event raised under another name does
  // not reach these handlers.
  animator->AddEventHandler(
      "Attack", [this] { Attack(); }, this);
  animator->AddEventHandler(
      "StopAttack", [this] { StopAttack(); }, this);
  animator->AddEventHandler(
      "PlayFootstepSound", [this] { PlayFootstepSound(); }, this);
  animator->AddEventHandler(
      "PlaySwordSound", [this] { PlaySwordSound(); }, this);
}

void AttackEvent::SwitchColliders(bool on) {
  for (const Ref<Collider>& collider : swordCollider)
    if (Collider* c = collider.Get()) {
      c->SetEnabled(on);
      // Each window is a swing of its own, even one opened again before it was shut.
      if (on)
        if (SwordBloodSpawner* weapon = c->Object().GetComponent<SwordBloodSpawner>()) weapon->NewSwing();
    }
}

void AttackEvent::Attack() {
  // A swing that reaches its window while the fighter lies on the ground hurts nobody.
  const RagdollRig* rig = Object().GetComponent<RagdollRig>();
  // Leaves before the sound as well, whereas a disarmed fighter that is still standing keeps the
  // sound and loses only the colliders.
  if (rig && rig->IsKnockedDown()) return;
  if (!disarmed) SwitchColliders(true);
  if (AudioEmitter* emitter = swordAudioSource.Get()) emitter->Play();
}

// Has no knock-down test, so a window opened before a fall can still be closed by its event.
void AttackEvent::StopAttack() { SwitchColliders(false); }

void AttackEvent::PlayFootstepSound() {
  // Drawn before the emitter is checked, so an empty list is logged even when there is nothing to
  // play on.
  const ClipRef* clip = DrawClip(*this, footstepSounds, "footstepSounds");
  AudioEmitter* emitter = audioSource.Get();
  if (!clip || !emitter) return;
  emitter->SetClip(*clip);
  emitter->Play();
}

void AttackEvent::PlaySwordSound() {
  const ClipRef* clip = DrawClip(*this, swingSounds, "swingSounds");
  AudioEmitter* emitter = swordAudioSource.Get();
  if (!clip || !emitter) return;
  // Attack plays this same emitter without choosing a clip, so the swing set here stays on it for
  // the next window.
  emitter->SetClip(*clip);
  emitter->Play();
}

// Lasting: nothing in this class clears the flag. A window already open is shut at once.
void AttackEvent::Disarm() {
  disarmed = true;
  SwitchColliders(false);
}

void AttackEvent::DisarmFighter(SceneObject& fighterRoot) {
  fighterRoot.ForEachInChildren<AttackEvent>([](AttackEvent& events) { events.Disarm(); }, true);
  // A second pass by weapon, because a weapon's collider need not be listed in any swordCollider.
  fighterRoot.ForEachInChildren<SwordBloodSpawner>(
      [](SwordBloodSpawner& weapon) {
        // Goes through all components, since one weapon object may carry several colliders and
        // each has to go off.
        for (const auto& c : weapon.Object().Components())
          if (auto* collider = dynamic_cast<Collider*>(c.get())) collider->SetEnabled(false);
      },
      true);
}

void AttackEvent::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  nlohmann::json colliders = nlohmann::json::array();
  for (const Ref<Collider>& collider : swordCollider) {
    if (const Collider* c = collider.Get()) {
      colliders.push_back({{"object", c->Object().Path()}, {"enabled", c->Enabled()}});
    } else {
      // A lost reference keeps its place as null, so entries still line up with swordCollider:
      // with the first of two gone, the output is null and then the second.
      colliders.push_back(nullptr);
    }
  }
  out["swordCollider"] = colliders;
  out["audioSource"] = DescribeRef(audioSource);
  out["footstepSounds"] = footstepSounds.size();
  out["swordAudioSource"] = DescribeRef(swordAudioSource);
  out["swingSounds"] = swingSounds.size();
  out["disarmed"] = disarmed;
}

}  // namespace rb
