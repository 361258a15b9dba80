#include "fighters/SwordBloodSpawner.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioEmitter.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/MeshRenderer.h"
#include "fighters/AiHP.h"
#include "fighters/FighterMath.h"
#include "fighters/HitReaction.h"
#include "fighters/LandingSound.h"
#include "fighters/PlayerHP.h"
#include "fighters/RagdollRigidbodyController.h"
#include "platform/BloodPool.h"
#include "platform/RagdollHitReceiver.h"

namespace rb {

void SwordBloodSpawner::OnFirstFrame() {
  // The contact handling needs all of these; say which one the template left out.
  if (!audioSource) GetLog().Errorf("[SwordBloodSpawner] {}: не задан audioSource", Object().Path());
  if (otherSounds.empty()) GetLog().Errorf("[SwordBloodSpawner] {}: список otherSounds пуст", Object().Path());
  if (hitSounds.empty()) GetLog().Errorf("[SwordBloodSpawner] {}: список hitSounds пуст", Object().Path());
  if (bloodEffectTemplates.empty())
    GetLog().Errorf("[SwordBloodSpawner] {}: список bloodEffectTemplates пуст", Object().Path());
  blade = Object().GetComponent<Collider>();
  // Room for a swing through a small crowd at once, so that a blow's bookkeeping allocates nothing.
  stoppedBy.reserve(kSwingRoom);
  hurt.reserve(kSwingRoom);
  if (owner) return;  // a configured owner keeps the template's emitter as it is
  if (AudioEmitter* emitter = audioSource.Get()) {
    emitter->SetMinDistance(kAudioMinDistance);
    emitter->SetMaxDistance(kAudioMaxDistance);
  }
  // The top of the weapon's hierarchy: for a weapon in a fighter's hand, the fighter's root.
  SceneObject* top = &Object();
  while (SceneObject* parent = top->Parent()) top = parent;
  owner = top;
}

void SwordBloodSpawner::PlayClip(const std::vector<ClipRef>& clips) {
  AudioEmitter* emitter = audioSource.Get();
  if (clips.empty() || !emitter) return;
  emitter->SetClip(clips[static_cast<std::size_t>(GetRandom().Range(static_cast<int>(clips.size())))]);
  emitter->Play();
}

void SwordBloodSpawner::OnContactBegin(const Contact& contact) {
  // The hit object owns the touched collider's body, so only a fighter's root body takes damage;
  // limbs with bodies of their own bleed and stop the blade but do not hurt.
  SceneObject* hit = contact.otherBody ? &contact.otherBody->Object()
                     : contact.other   ? &contact.other->Object()
                                       : nullptr;
  if (!hit) return;
  const int layer = hit->Layer();
  if (layer < 0 || layer >= Layers::kCount || (aiLayer & Layers::Bit(layer)) == 0) {
    PlayClip(otherSounds);  // scenery: a dull sound, nothing more
    return;
  }
  if (hit == owner.Get()) return;

  for (const ContactPoint& point : contact.points) {
    const int blood =
        bloodEffectTemplates.empty() ? -1 : GetRandom().Range(static_cast<int>(bloodEffectTemplates.size()));
    AudioEmitter* emitter = audioSource.Get();
    if (!hitSounds.empty() && emitter)
      emitter->PlayOneShot(hitSounds[static_cast<std::size_t>(GetRandom().Range(static_cast<int>(hitSounds.size())))]);
    if (blood < 0) continue;
    if (const TemplateRef& tpl = bloodEffectTemplates[static_cast<std::size_t>(blood)])
      GetScene().System<BloodPool>().Spawn(tpl, point.position, LookRotation(point.normal, glm::vec3(0.0f, 1.0f, 0.0f)),
                                           kBloodLifetime);
  }
  const glm::vec3 at = contact.points.empty() ? hit->GetTransform().Position() : contact.points.front().position;
  if (contact.otherBody && !hit->GetComponent<FighterHealth>()) {
    // A limb: the fighter it belongs to is the nearest object above it with a health.
    SceneObject* fighter = hit->Parent();
    while (fighter && !fighter->GetComponent<FighterHealth>()) fighter = fighter->Parent();
    if (fighter && fighter != owner.Get()) {
      if (isPlayer) GetLog().Info("Player");  // as for every body the player's weapon meets
      StopAtLimb(*fighter, *contact.otherBody, at);
    }
    return;
  }
  DealDamage(*hit, at);
}

void SwordBloodSpawner::NewSwing() {
  swinging = true;
  stoppedBy.clear();
  hurt.clear();
}

bool SwordBloodSpawner::FirstThisSwing(std::vector<Ref<SceneObject>>& met, SceneObject& fighter) const {
  if (!swinging) return true;  // a contact outside any swing's window counts on its own
  for (const Ref<SceneObject>& f : met)
    if (f.Get() == &fighter) return false;
  met.emplace_back(&fighter);
  return true;
}

void SwordBloodSpawner::StopAtLimb(SceneObject& fighter, PhysicsBody& limb, const glm::vec3& point) {
  const FighterHealth* health = fighter.GetComponent<FighterHealth>();
  if (!health || health->DeathHandled()) return;  // a corpse's limbs only bleed
  // Arms raised in guard catch the blade as the guard: a blocked blow on the body behind them, which
  // clangs, throws the attacker's arm back and takes its half.
  if (const auto* guard = fighter.GetComponent<RagdollRigidbodyController>(); guard && guard->IsBlocking()) {
    DealDamage(fighter, point);
    return;
  }
  HitReaction* struck = fighter.GetComponent<HitReaction>();
  if (!struck) return;
  Blow blow = MakeBlow(fighter, point);
  blow.damage = 0.0f;
  blow.bites = FirstThisSwing(stoppedBy, fighter);
  struck->LimbStruck(blow, limb);
}

Blow SwordBloodSpawner::MakeBlow(const SceneObject& hit, const glm::vec3& point) const {
  Blow blow;
  blow.attacker = owner.Get();
  blow.weapon = Object().Name();
  blow.damage = damage;
  blow.fromPlayer = isPlayer;
  blow.point = point;
  blow.knockDown = knockDown;
  // Along the blade's motion at the contact; a blade standing still pushes from the wielder outward.
  glm::vec3 along = bladeVelocity;
  along.y *= 0.3f;  // a blow mostly shoves, it does not lift
  float speed = glm::length(along);
  if (speed < 0.5f) {
    along =
        hit.GetTransform().Position() - (owner ? owner->GetTransform().Position() : Object().GetTransform().Position());
    along.y = 0.0f;
    speed = 0.0f;
  }
  const float len = glm::length(along);
  if (len > 1e-4f) blow.impulse = along / len * knockback * std::clamp(0.6f + speed / 8.0f, 0.6f, 1.4f);
  // The blade in its hand's frame, for the wielder's bite.
  const Collider* c = blade.Get();
  const SceneObject* hand = Object().Parent();
  if (c && hand) {
    glm::vec3 half(0.0f);
    if (c->Shape() == ColliderShape::Box) half.z = c->Size().z * 0.5f;
    const Transform& w = Object().GetTransform();
    const Transform& h = hand->GetTransform();
    const glm::quat toHand = glm::inverse(h.Rotation());
    blow.hasBlade = true;
    blow.bladeBase = toHand * (w.TransformPoint(c->Center() - half) - h.Position());
    blow.bladeTip = toHand * (w.TransformPoint(c->Center() + half) - h.Position());
  }
  return blow;
}

void SwordBloodSpawner::OnAfterFrame() {
  // A window seen shut ends the swing, whichever way it was shut.
  if (const Collider* c = blade.Get(); swinging && c && !c->Enabled()) {
    swinging = false;
    stoppedBy.clear();
    hurt.clear();
  }
  // The blade's world velocity, from where the animation carried it over the last frame.
  const glm::vec3 at = Object().GetTransform().Position();
  const double dt = GetTime().FrameDeltaTime();
  if (hasLastPosition && dt > 1e-6) bladeVelocity = (at - lastPosition) / static_cast<float>(dt);
  lastPosition = at;
  hasLastPosition = true;
}

void SwordBloodSpawner::DealDamage(SceneObject& hit, const glm::vec3& point) {
  // One swing hurts each fighter once: a blade resting in a body touches it again and again.
  if (hit.GetComponent<FighterHealth>() && !FirstThisSwing(hurt, hit)) return;
  Blow blow = MakeBlow(hit, point);
  blow.bites = FirstThisSwing(stoppedBy, hit);
  if (isPlayer) {
    // The player's weapon hurts enemies only.
    GetLog().Info("Player");
    if (AiHP* enemy = hit.GetComponent<AiHP>()) enemy->TakeBlow(blow);
    if (RagdollHitReceiver* receiver = hit.GetComponent<RagdollHitReceiver>()) receiver->Hit(damage);
    return;
  }
  // An enemy's weapon hurts the player and the other enemies alike.
  if (PlayerHP* player = hit.GetComponent<PlayerHP>()) {
    player->TakeBlow(blow);
  } else if (AiHP* enemy = hit.GetComponent<AiHP>()) {
    enemy->TakeBlow(blow);
  }
}

void SwordBloodSpawner::Drop() {
  SceneObject& weapon = Object();
  if (dropped || dropMass <= 0.0f || !weapon.ActiveInHierarchy()) return;
  const Collider* blade = weapon.GetComponent<Collider>();
  if (!blade) return;
  dropped = true;
  // A loose copy at the scene's top takes over from the weapon in the hand, which hides: the hand's
  // weapon keeps its hit collider off for good, and nothing loose ever deals a blow.
  const Transform& from = weapon.GetTransform();
  SceneObject& loose = GetScene().CreateObject("Dropped " + weapon.Name());
  loose.SetLayer(weapon.Layer());
  loose.GetTransform().SetPositionAndRotation(from.Position(), from.Rotation());
  for (const MeshRenderer* shown : weapon.GetComponents<MeshRenderer>()) {
    auto& copy = loose.AddComponent<MeshRenderer>(shown->GetMesh(), shown->GetMaterial());
    if (shown->HasMeshPose()) copy.SetMeshPose(shown->MeshPose());
    copy.SetTint(shown->Tint());
  }
  auto& body = loose.AddComponent<PhysicsBody>(dropMass);
  body.SetInterpolate(true);
  Collider& shape = loose.AddComponent<Collider>();
  switch (blade->Shape()) {
    case ColliderShape::Box:
      shape.SetBox(blade->Size(), blade->Center());
      break;
    case ColliderShape::Sphere:
      shape.SetSphere(blade->Radius(), blade->Center());
      break;
    case ColliderShape::Capsule:
      shape.SetCapsule(blade->Radius(), blade->Height(), blade->Direction(), blade->Center());
      break;
  }
  shape.SetMaterial(0.7f, 0.1f);
  shape.SetContinuous(true);
  body.SetMassPropertiesFrom(shape);
  body.SetContinuousMotion(true);
  body.SetDamping(0.1f, 0.3f);
  // It slips out with the swing it was in, no faster than a hand moves.
  glm::vec3 v = bladeVelocity;
  if (const float speed = glm::length(v); speed > 6.0f) v *= 6.0f / speed;
  body.SetVelocity(v);
  // Once it lies still (or two seconds on, in a crowd's feet) it is debris: the living and the dead pass
  // over it.
  body.SetLayerAtRest(Layers::kDebris, 2.0f);
  // Out of the hand it left, not wedged against it.
  if (SceneObject* wielder = owner.Get())
    for (Collider* c : wielder->GetComponentsInChildren<Collider>(true)) Physics::IgnoreCollision(shape, *c);
  // It knocks on what it lands on, louder the harder it comes down.
  auto& emitter = loose.AddComponent<AudioEmitter>();
  emitter.SetSpatialBlend(SpatialBlend::ThreeD);
  emitter.SetMinDistance(kAudioMinDistance);
  emitter.SetMaxDistance(kAudioMaxDistance);
  auto& landing = loose.AddComponent<LandingSound>();
  landing.audioSource = &emitter;
  landing.body = &body;
  landing.clips = otherSounds;
  looseWeapon = &loose;
  weapon.SetActive(false);
}

void SwordBloodSpawner::DropAll(SceneObject& fighterRoot) {
  for (SwordBloodSpawner* weapon : fighterRoot.GetComponentsInChildren<SwordBloodSpawner>(false)) weapon->Drop();
}

void SwordBloodSpawner::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["bloodEffectTemplates"] = bloodEffectTemplates.size();
  out["aiLayer"] = aiLayer;
  out["audioSource"] = DescribeRef(audioSource);
  out["otherSounds"] = otherSounds.size();
  out["hitSounds"] = hitSounds.size();
  out["damage"] = damage;
  out["isPlayer"] = isPlayer;
  out["owner"] = DescribeRef(owner);
  out["knockback"] = knockback;
  out["knockDown"] = knockDown;
  out["dropped"] = dropped;
  out["looseWeapon"] = DescribeRef(looseWeapon);
}

}  // namespace rb
