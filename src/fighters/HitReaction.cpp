#include "fighters/HitReaction.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/Skeleton.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "fighters/AttackEvent.h"
#include "fighters/FighterHealth.h"
#include "fighters/RagdollRigidbodyController.h"
#include "platform/CameraShake.h"
#include "platform/RagdollRig.h"

namespace rb {

void HitReaction::OnCreate() {
  if (!health) health = Object().GetComponent<FighterHealth>();
  if (!rig) rig = Object().GetComponent<RagdollRig>();
  if (!animator) animator = Object().GetComponent<Animator>();
  if (FighterHealth* h = health.Get()) h->Damaged().AddListener(*this, [this](const DamageReport& r) { React(r); });
}

void HitReaction::OnFirstFrame() {
  if (!shake) shake = GetScene().FindFirst<CameraShake>();
  SparksEmitter();  // made before the fight, not at its first block
}

void HitReaction::React(const DamageReport& hit) {
  if (!IsActiveAndEnabled()) return;
  // A corpse struck again only takes the push: no flash, no hit-stop, no shake. A weapon resting in
  // a body flickers in and out of contact, and each hold would keep the wielder's swing from ending.
  FighterHealth* h = health.Get();
  const bool corpse = h && h->DeathHandled() && !hit.killing;
  if (corpse) {
    if (RagdollRig* r = rig.Get()) r->ApplyBlow(hit.blow.point, hit.blow.impulse * 0.5f, 0.0f, 0.0f);
    return;
  }
  ++reactions;
  const Blow& blow = hit.blow;
  const float push = glm::length(blow.impulse);
  // A blocked blow rings off the guard: sparks, a paler flash, half the push.
  const float share = hit.blocked ? 0.5f : 1.0f;
  FlashAll(Object(), hit.blocked ? glm::vec3(0.85f, 0.9f, 1.0f) : glm::vec3(1.0f, 0.35f, 0.3f), kFlashSeconds);
  if (hit.blocked) {
    Sparks(blow.point);
    // A parry: the guard went up just before the blow landed.
    const auto* guard = Object().GetComponent<RagdollRigidbodyController>();
    const bool parried = guard && guard->BlockHeldFor() <= kParrySeconds;
    const std::vector<ClipRef>& clang = parried && !parrySounds.empty() ? parrySounds : blockSounds;
    if (AudioEmitter* emitter = audioSource.Get(); emitter && !clang.empty())
      emitter->PlayOneShot(clang[static_cast<std::size_t>(GetRandom().Range(static_cast<int>(clang.size())))]);
    if (blow.attacker && blow.attacker != &Object())
      if (HitReaction* other = blow.attacker->GetComponent<HitReaction>()) other->Recoil(blow, parried);
  }

  // Floored first, so the blow's push below carries the falling body.
  TryKnockDown(hit);
  if (RagdollRig* r = rig.Get(); r && push > 0.0f) {
    // Getting up, a heavy blow only staggers: buckling the drive again would drop it back on the ground.
    const bool heavy = blow.knockDown && !hit.blocked && !r->IsKnockedDown();
    r->ApplyBlow(blow.point, blow.impulse * share, heavy ? kHeavyGiveWay : kStaggerGiveWay,
                 heavy ? kHeavySeconds : kStaggerSeconds);
  }
  if (PhysicsBody* body = Object().GetComponent<PhysicsBody>();
      body && !body->IsKinematic() && push > 0.0f && !hit.killing) {
    glm::vec3 shove = blow.impulse * (kRootShare * share);
    shove.y = 0.0f;
    body->AddImpulse(shove);
  }

  // The hit-stop, on the struck fighter and on the wielder's swing.
  if (Animator* a = animator.Get()) a->HoldFor(kHitStopSeconds);
  if (blow.attacker && blow.attacker != &Object())
    if (HitReaction* wielder = blow.attacker->GetComponent<HitReaction>()) {
      wielder->HoldSwing();
      if (!hit.blocked && blow.bites) wielder->Bite(blow, Object(), "");
    }

  if (CameraShake* s = shake.Get(); s && blow.attacker)
    s->Kick(std::min(1.0f, push * share / kFullShakeImpulse) * (hit.killing ? 1.5f : 1.0f));
}

void HitReaction::HoldSwing() {
  if (!IsActiveAndEnabled()) return;
  const double now = GetTime().GameTime();
  if (now - lastSwingHold < kSwingHoldSpacing) return;
  lastSwingHold = now;
  if (Animator* a = animator.Get()) a->HoldFor(kHitStopSeconds);
}

void HitReaction::Recoil(const Blow& blow, bool parried) {
  if (!IsActiveAndEnabled()) return;
  FighterHealth* h = health.Get();
  if (h && h->DeathHandled()) return;
  ++recoils;
  if (AttackEvent* events = Object().GetComponent<AttackEvent>()) events->StopAttack();
  RagdollRig* r = rig.Get();
  PhysicsBody* hand = r ? r->Limb(Bone::HandR) : nullptr;
  if (!hand) return;
  const float share = parried ? kParryRecoilShare : kRecoilShare;
  r->ApplyBlow(hand->Position(), -blow.impulse * share, kRecoilGiveWay, kRecoilSeconds);
}

void HitReaction::Bite(const Blow& blow, const SceneObject& target, std::string_view limb) {
  if (!IsActiveAndEnabled()) return;
  FighterHealth* h = health.Get();
  if (h && h->DeathHandled()) return;
  RagdollRig* r = rig.Get();
  if (!r || r->IsKnockedDown()) return;
  ++bites;
  if (blow.hasBlade)
    r->Bite(blow.impulse, kBiteHoldSeconds, kBiteReleaseSeconds, blow.point, blow.bladeBase, blow.bladeTip);
  else
    r->Bite(blow.impulse, kBiteHoldSeconds, kBiteReleaseSeconds);
  if (Trace& trace = GetEngine().GetTrace(); trace.Enabled())
    trace.Record("bite", {{"attacker", Object().Path()},
                          {"target", target.Path()},
                          {"weapon", blow.weapon},
                          {"limb", std::string(limb)}});
}

void HitReaction::LimbStruck(const Blow& blow, PhysicsBody& limb) {
  if (!IsActiveAndEnabled()) return;
  FighterHealth* h = health.Get();
  if (h && h->DeathHandled()) return;
  ++limbsStruck;
  if (!limb.IsKinematic()) limb.AddImpulseAtPosition(blow.impulse * kLimbPushShare, blow.point);
  // The drive lets the limb go with the push, unless a harder blow already has it giving way further.
  if (RagdollRig* r = rig.Get(); r && r->BlowRecovery() > kLimbGiveWay)
    r->ApplyBlow(blow.point, glm::vec3(0.0f), kLimbGiveWay, kLimbGiveWaySeconds);
  if (blow.attacker && blow.attacker != &Object())
    if (HitReaction* wielder = blow.attacker->GetComponent<HitReaction>()) {
      wielder->HoldSwing();
      if (blow.bites) wielder->Bite(blow, Object(), limb.Object().Name());
    }
}

bool HitReaction::TryKnockDown(const DamageReport& hit) {
  const Blow& blow = hit.blow;
  RagdollRig* r = rig.Get();
  if (!r || !blow.knockDown || hit.blocked || hit.killing || glm::length(blow.impulse) < kKnockDownImpulse)
    return false;
  const double now = GetTime().GameTime();
  if (now < standingFrom || !r->KnockDown()) return false;
  ++knockDowns;
  downSince = now;
  // The swing it was in stops hurting; the attack events stay shut until it stands again.
  if (AttackEvent* events = Object().GetComponent<AttackEvent>()) events->StopAttack();
  if (GetEngine().GetTrace().Enabled())  // no record built for nobody
    GetEngine().GetTrace().Record("knockdown", {{"target", Object().Path()},
                                                {"attacker", blow.attacker ? blow.attacker->Path() : std::string()},
                                                {"weapon", blow.weapon},
                                                {"impulse", glm::length(blow.impulse)}});
  StartSequence(GetUpLater());
  return true;
}

Sequence HitReaction::GetUpLater() {
  co_await WaitGameSeconds(kDownSeconds);
  FighterHealth* h = health.Get();
  RagdollRig* r = rig.Get();
  if (!r || (h && h->DeathHandled()) || !r->GetUp(kRiseSeconds)) co_return;
  const double now = GetTime().GameTime();
  standingFrom = now + kRiseSeconds + kKnockDownGrace;
  if (GetEngine().GetTrace().Enabled())
    GetEngine().GetTrace().Record("getup", {{"target", Object().Path()}, {"down", now - downSince}});
}

ParticleSystem& HitReaction::SparksEmitter() {
  if (ParticleSystem* ps = sparks.Get()) return *ps;
  SceneObject& burst = GetScene().CreateObject("BlockSparks", &Object());
  auto& ps = burst.AddComponent<ParticleSystem>();
  ParticleEmitterSettings look = ParticleEmitterSettings::Sparks();
  look.spawnRadius = 0.05f;
  ps.SetEmitter(look);
  ps.SetAdditive(true);
  ps.Reserve(kSparksRoom);
  sparks = &ps;
  return ps;
}

void HitReaction::Sparks(const glm::vec3& at) {
  // One emitter per fighter, moved to each block and burst again: its sparks live in world space, so
  // the last burst's finish where they flew, and a block makes and destroys nothing.
  ParticleSystem& ps = SparksEmitter();
  ps.GetTransform().SetPosition(at);
  ps.Burst(24);
}

void HitReaction::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["reactions"] = reactions;
  out["knockDowns"] = knockDowns;
  out["recoils"] = recoils;
  out["bites"] = bites;
  out["limbsStruck"] = limbsStruck;
}

}  // namespace rb
