#include "fighters/CloseQuarters.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/DescribeRef.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "fighters/FighterHealth.h"
#include "fighters/SwordBloodSpawner.h"
#include "platform/RagdollRig.h"

namespace rb {

namespace {

// The fighters are this tall at scale 1, feet to the crown.
constexpr float kFighterHeight = 1.95f;
// The grip's end of what may strike: the hand's own width.
constexpr float kGrip = 0.1f;

bool StartsWithAttack(std::string_view state) { return state.substr(0, 6) == "Attack"; }

}  // namespace

void CloseQuarters::OnFirstFrame() {
  if (!rig) rig = Object().GetComponent<RagdollRig>();
  if (!animator) animator = Object().GetComponent<Animator>();
}

bool CloseQuarters::Swinging() {
  const Animator* a = animator.Get();
  if (!a || !a->IsActiveAndEnabled() || !a->Controller()) return false;
  // The layer that plays the attacks, found once.
  if (swingLayer < 0) {
    const auto& layers = a->Controller()->Layers();
    for (std::size_t i = 0; i < layers.size() && swingLayer < 0; ++i)
      for (const auto& state : layers[i].states)
        if (StartsWithAttack(state.name)) swingLayer = static_cast<int>(i);
    if (swingLayer < 0) return false;
  }
  // From the trigger through the cross-fade back: the wind-up is where a blade held too far out first
  // goes through a body pressed against the wielder.
  const Animator::LayerStatus st = a->Status(swingLayer);
  return StartsWithAttack(st.state) || (st.fade < 1.0f && StartsWithAttack(st.fadingFrom));
}

bool CloseQuarters::Weapon(glm::vec3& from, glm::vec3& to) const {
  const RagdollRig* r = rig.Get();
  SceneObject* hand = r ? r->BoneObject(Bone::HandR) : nullptr;
  if (!hand) return false;
  for (Transform* child : hand->GetTransform().Children()) {
    SceneObject& weapon = child->Object();
    if (!weapon.ActiveInHierarchy()) continue;  // the hand's other weapons hide; no search for them
    const auto* spawner = weapon.GetComponent<SwordBloodSpawner>();
    const auto* striking = weapon.GetComponent<Collider>();
    if (!spawner || spawner->Dropped() || !striking) continue;
    // The striking part (blade, head, tines) is what must not go through: a long haft may, so that a
    // fork's tines beyond a fighter pressed close still sweep into its body and the blow lands.
    const float half = striking->Shape() == ColliderShape::Box ? striking->Size().z * 0.5f : striking->Radius();
    const float reach = striking->Center().z + half;
    if (reach < kShortest) return false;
    const Transform& w = weapon.GetTransform();
    const Transform& h = hand->GetTransform();
    const glm::quat toHand = glm::inverse(h.Rotation());
    from = toHand * (w.TransformPoint({0.0f, 0.0f, std::max(kGrip, striking->Center().z - half)}) - h.Position());
    to = toHand * (w.TransformPoint({0.0f, 0.0f, reach}) - h.Position());
    return true;
  }
  return false;
}

float CloseQuarters::Distance(const FighterHealth& health, float reach, const glm::vec2& facing) const {
  const SceneObject& other = health.Object();
  const glm::vec3 at = GetTransform().Position();
  const glm::vec3 p = other.GetTransform().Position();
  const glm::vec2 to(p.x - at.x, p.z - at.z);
  // The cheap tests first: in a crowd most fighters are out of reach.
  if (std::abs(to.x) >= reach || std::abs(to.y) >= reach) return -1.0f;
  const float d = glm::length(to);
  if (d >= reach || d < 1e-4f || glm::dot(to / d, facing) < kFrontCosine) return -1.0f;
  if (&other == &Object() || health.DeathHandled() || !health.IsActiveAndEnabled()) return -1.0f;
  // A fighter lying on the ground has no upright body to keep clear of.
  if (const RagdollRig* r = other.GetComponent<RagdollRig>(); r && r->IsKnockedDown()) return -1.0f;
  return d;
}

SceneObject* CloseQuarters::Nearest(float reach) {
  glm::vec3 forward = GetTransform().Forward();
  const glm::vec2 facing(forward.x, forward.z);
  if (glm::length(facing) < 1e-4f) return nullptr;
  const glm::vec2 f = glm::normalize(facing);
  // The one found last stays the one while it is still there; the crowd is looked through again every
  // few frames, which is soon enough for someone stepping in at a walk.
  if (const FighterHealth* kept = target ? target->GetComponent<FighterHealth>() : nullptr; kept && searchIn > 0) {
    --searchIn;
    return Distance(*kept, reach, f) >= 0.0f ? target.Get() : nullptr;
  }
  if (!target && searchIn > 0) {
    --searchIn;
    return nullptr;
  }
  searchIn = kSearchEvery - 1;
  SceneObject* best = nullptr;
  float nearest = reach;
  for (const FighterHealth* health : GetScene().Kept<FighterHealth>())
    if (const float d = Distance(*health, nearest, f); d >= 0.0f) {
      nearest = d;
      best = &health->Object();
    }
  return best;
}

void CloseQuarters::OnFrame() {
  RagdollRig* r = rig.Get();
  SceneObject* other = nullptr;
  // The arm coming back from a blow, after the swing's state has ended, can still cross the body.
  const double now = GetTime().GameTime();
  if (Swinging()) lastSwing = now;
  glm::vec3 from, to;
  if (r && r->Built() && r->IsActiveAndEnabled() && r->Mode() == RagdollMode::Animated && lastSwing >= 0.0 &&
      now - lastSwing <= kLinger && Weapon(from, to))
    other = Nearest(kArmReach + glm::length(to) + kBodyRadius);
  target = other;
  if (!other) return;
  const glm::vec3 axis = other->GetTransform().Position();
  const Skeleton* skeleton = other->GetComponent<Skeleton>();
  const float height = kFighterHeight * (skeleton ? skeleton->Scale() : 1.0f);
  r->KeepSwingClearOf(axis, axis.y, axis.y + height, kClear, from, to);
}

void CloseQuarters::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["target"] = DescribeRef(target);
  if (const RagdollRig* r = rig.Get()) out["pull"] = r->SwingPull();
}

}  // namespace rb
