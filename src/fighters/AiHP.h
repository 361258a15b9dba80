// AiHP: an enemy fighter's health. Builds its own bar under "EnemyHPPanelSpawn", never drops below 0,
// and at the first hit that leaves it at 0 kills the enemy, reports the death to the match manager
// and makes every enemy drop this one as target.
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "fighters/FighterHealth.h"

namespace rb {

class AudioEmitter;
class TextLabel;
class Image;
class Animator;
class RagdollEnemyAI;
class SceneObject;

class AiHP final : public FighterHealth {
  RB_BEHAVIOUR(AiHP)
 public:
  Ref<AudioEmitter> audioSource;          // scene; plays the hit sounds
  std::vector<ClipRef> hitSounds;         // scene; one drawn per hit
  float hP = 100.0f;                      // scene, run time; never below 0
  Ref<TextLabel> hpText;                  // first frame: the bar's "HPTextEnemy"
  Ref<Image> hpBar;                       // first frame: the bar's "HPBarEnemy"
  Ref<RagdollEnemyAI> ragdollController;  // scene; Die at death
  TemplateRef hpBarObject;                // scene; the bar, children "HPTextEnemy", "HPBarEnemy"
  Ref<Animator> animator;                 // first frame: the one on this object
  Ref<SceneObject> hpBarSpawnPoint;       // first frame: "EnemyHPPanelSpawn"

  // One hit of a weapon (or the console's damage command).
  void TakeDamage(float damage) override;
  // This enemy's own bar instance (null before the first frame or without a template).
  SceneObject* HpBarInstance() const { return hpBarInstance.Get(); }

  void OnFirstFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void ShowHealth();
  Ref<SceneObject> hpBarInstance;
};

}  // namespace rb
