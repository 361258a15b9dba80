#include "fighters/HitReaction.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "fighters/FighterHealth.h"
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
  if (hit.blocked) Sparks(blow.point);

  if (RagdollRig* r = rig.Get(); r && push > 0.0f) {
    const bool heavy = blow.knockDown && !hit.blocked;
    r->ApplyBlow(blow.point, blow.impulse * share, heavy ? kHeavyGiveWay : kStaggerGiveWay,
                 heavy ? kHeavySeconds : kStaggerSeconds);
  }
  if (PhysicsBody* body = Object().GetComponent<PhysicsBody>();
      body && !body->IsKinematic() && push > 0.0f && !hit.killing) {
    glm::vec3 shove = blow.impulse * (kRootShare * share);
    shove.y = 0.0f;
    body->AddImpulse(shove);
  }

  // The hit-stop, on the struck fighter. (Holding the wielder's swing too left some bot matches with
  // a wielder that never finished its attack: not done until that is understood.)
  if (Animator* a = animator.Get()) a->HoldFor(kHitStopSeconds);

  if (CameraShake* s = shake.Get(); s && blow.attacker)
    s->Kick(std::min(1.0f, push * share / kFullShakeImpulse) * (hit.killing ? 1.5f : 1.0f));
}

void HitReaction::Sparks(const glm::vec3& at) {
  SceneObject& burst = GetScene().CreateObject("BlockSparks");
  burst.GetTransform().SetPosition(at);
  auto& ps = burst.AddComponent<ParticleSystem>();
  ParticleEmitterSettings sparks = ParticleEmitterSettings::Sparks();
  sparks.spawnRadius = 0.05f;
  ps.SetEmitter(sparks);
  ps.SetAdditive(true);
  ps.Burst(24);
  GetScene().Destroy(burst, 0.8);
}

void HitReaction::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["reactions"] = reactions;
}

}  // namespace rb
