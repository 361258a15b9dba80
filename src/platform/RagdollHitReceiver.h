// RagdollHitReceiver: the ragdoll's own hit reaction. Hits take damage off hit points of its own; when
// they run out the rig on its object drops into sleep mode, once.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class RagdollRig;

class RagdollHitReceiver : public Behaviour {
  RB_BEHAVIOUR(RagdollHitReceiver)

 public:
  float hitPoints = 100.0f;  // configured in the template
  Ref<RagdollRig> rig;       // the one on this object when left empty

  // Takes `damage` off the hit points; a negative or non-finite damage is ignored.
  void Hit(float damage);
  bool Down() const { return down; }

  void OnCreate() override;
  void Describe(nlohmann::json& out) const override;

 private:
  bool down = false;
};

}  // namespace rb
