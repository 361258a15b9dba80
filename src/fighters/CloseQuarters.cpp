#include "fighters/CloseQuarters.h"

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

bool CloseQuarters::Swinging() const {
  const Animator* a = animator.Get();
  if (!a || !a->IsActiveAndEnabled()) return false;
  // From the trigger through the cross-fade back: the wind-up is where a blade held too far out first
  // goes through a body pressed against the wielder.
  for (int i = 0; i < a->LayerCount(); ++i) {
    const Animator::LayerStatus st = a->Status(i);
    if (StartsWithAttack(st.state) || (st.fade < 1.0f && StartsWithAttack(st.fadingFrom))) return true;
  }
  return false;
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
    float reach = striking->Center().z;
    reach += striking->Shape() == ColliderShape::Box ? striking->Size().z * 0.5f : striking->Radius();
    if (reach < kShortest) return false;
    const Transform& w = weapon.GetTransform();
    const Transform& h = hand->GetTransform();
    const glm::quat toHand = glm::inverse(h.Rotation());
    from = toHand * (w.TransformPoint({0.0f, 0.0f, kGrip}) - h.Position());
    to = toHand * (w.TransformPoint({0.0f, 0.0f, reach}) - h.Position());
    return true;
  }
  return false;
}

SceneObject* CloseQuarters::Nearest(float reach) const {
  const Transform& self = GetTransform();
  const glm::vec3 at = self.Position();
  glm::vec3 facing = self.Forward();
  facing.y = 0.0f;
  if (glm::length(facing) < 1e-4f) return nullptr;
  facing = glm::normalize(facing);
  SceneObject* best = nullptr;
  float nearest = reach;
  for (FighterHealth* health : GetScene().Kept<FighterHealth>()) {
    SceneObject& other = health->Object();
    if (&other == &Object() || health->DeathHandled() || !health->IsActiveAndEnabled()) continue;
    glm::vec3 to = other.GetTransform().Position() - at;
    to.y = 0.0f;
    const float d = glm::length(to);
    if (d >= nearest || d < 1e-4f || glm::dot(to / d, facing) < kFrontCosine) continue;
    // A fighter lying on the ground has no upright body to keep clear of. (Asked only of those near
    // enough: finding the rig is a search of the fighter's components, and a crowd swings a lot.)
    if (const RagdollRig* r = other.GetComponent<RagdollRig>(); r && r->IsKnockedDown()) continue;
    nearest = d;
    best = &other;
  }
  return best;
}

void CloseQuarters::OnFrame() {
  target = nullptr;
  RagdollRig* r = rig.Get();
  if (!r || !r->Built() || !r->IsActiveAndEnabled() || r->Mode() != RagdollMode::Animated) return;
  // The arm coming back from a blow, after the swing's state has ended, can still cross the body.
  const double now = GetTime().GameTime();
  if (Swinging()) lastSwing = now;
  if (lastSwing < 0.0 || now - lastSwing > kLinger) return;
  glm::vec3 from, to;
  if (!Weapon(from, to)) return;
  SceneObject* other = Nearest(kArmReach + glm::length(to) + kBodyRadius);
  if (!other) return;
  target = other;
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
