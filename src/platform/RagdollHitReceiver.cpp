/*
 * Turns accumulated damage into a single drop, using the rig found at creation or, failing that,
 * at the fatal hit.
 */
#include "platform/RagdollHitReceiver.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "platform/RagdollRig.h"

namespace rb {

void RagdollHitReceiver::OnCreate() {
  if (!rig) rig = Object().GetComponent<RagdollRig>();
}

void RagdollHitReceiver::Hit(float damage) {
  // A NaN would stick in hitPoints and fail the test below, dropping the body at once.
  if (!std::isfinite(damage) || damage < 0.0f) {
    GetLog().Warningf("[RagdollHitReceiver] '{}' ignored a hit of {}", Object().Path(), damage);
    return;
  }
  hitPoints -= damage;
  if (hitPoints > 0.0f || down) return;
  down = true;  // once: later hits only count down
  RagdollRig* r = rig.Get();
  if (!r) r = Object().GetComponent<RagdollRig>();
  if (!r) {
    GetLog().Warningf("[RagdollHitReceiver] '{}' has no RagdollRig to drop", Object().Path());
    return;
  }
  // Enabled first, because SwitchToSleepMode seeds velocities and loosens the limbs only on an
  // enabled, built rig.
  r->SetEnabled(true);
  r->SwitchToSleepMode();
}

void RagdollHitReceiver::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["hitPoints"] = hitPoints;
  out["down"] = down;
}

}  // namespace rb
