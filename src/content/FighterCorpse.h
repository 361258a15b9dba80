// FighterCorpse: on every enemy template. Once the enemy has died, its root capsule stops taking part:
// the body lies in its ragdoll, and the standing capsule it leaves behind (kinematic from the death on)
// would otherwise stay as an invisible pillar that the living walk into and strike for ever.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class AiHP;
class Collider;

class FighterCorpse : public Behaviour {
  RB_BEHAVIOUR(FighterCorpse)
 public:
  Ref<AiHP> health;       // the enemy's health; its death steps mark the death
  Ref<Collider> capsule;  // the root's capsule, switched off at death

  void OnPhysicsStep() override;
  void OnFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void Check();
};

}  // namespace rb
