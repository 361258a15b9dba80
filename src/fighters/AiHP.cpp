/*
 * Gives an enemy its own health bar on the first frame, then takes hits against it. Setup stops
 * with a logged error when the spawn point or the template is missing, and only then are the bar's
 * parts looked up by child name. Each hit lowers the health, redraws the bar, runs the death steps
 * if they are due and ends with a report.
 */
#include "fighters/AiHP.h"

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "fighters/HealthDisplay.h"
#include "fighters/RagdollEnemyAI.h"

namespace rb {

void AiHP::OnFirstFrame() {
  animator = Object().GetComponent<Animator>();
  SceneObject* spawn = GetScene().Find("EnemyHPPanelSpawn");
  hpBarSpawnPoint = spawn;
  if (!spawn) {
    GetLog().Errorf("[AiHP] {}: на сцене нет \"EnemyHPPanelSpawn\", полоса здоровья не создана", Object().Path());
    return;
  }
  if (!hpBarObject) {
    GetLog().Errorf("[AiHP] {}: не задан шаблон hpBarObject, полоса здоровья не создана", Object().Path());
    return;
  }
  // Each enemy gets its own bar; all bars share the one parent, whose layout arranges them.
  const Transform& at = spawn->GetTransform();
  SceneObject& bar = GetScene().Instantiate(*hpBarObject, at.Position(), at.Rotation(), spawn);
  hpBarInstance = &bar;
  SceneObject* text = bar.FindChild("HPTextEnemy");
  SceneObject* fill = bar.FindChild("HPBarEnemy");
  hpText = text ? text->GetComponent<TextLabel>() : nullptr;
  hpBar = fill ? fill->GetComponent<Image>() : nullptr;
  if (!hpText) GetLog().Errorf("[AiHP] {}: в полосе здоровья нет \"HPTextEnemy\" с текстом", Object().Path());
  if (!hpBar) GetLog().Errorf("[AiHP] {}: в полосе здоровья нет \"HPBarEnemy\" с полосой", Object().Path());
  // Fills the new bar with the starting health, so it is right before the first hit.
  ShowHealth();
}

void AiHP::TakeDamage(float damage) {
  health::PlayHitSound(GetRandom(), audioSource.Get(), hitSounds);
  hP -= damage;
  if (Animator* a = animator.Get()) a->SetTrigger("Hit");
  // Clamped before the bar and the death test read it: 10 health less a hit of 25 becomes 0, not
  // -15, while Report still gets the full 25.
  if (hP < 0.0f) hP = 0.0f;
  ShowHealth();
  // The death steps run once: an enemy's body hit again is not counted as a second death.
  bool killing = false;
  if (hP <= 0.0f && ragdollController && !deathHandled) {
    ragdollController->Die();
    killing = RunDeathSteps();
  }
  Report(damage, false, killing);
}

void AiHP::ShowHealth() {
  health::Show(hpText.Get(), hpBar.Get(), hP);
  health::DimWhenDead(hpBarInstance.Get(), hP);
}

void AiHP::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["hP"] = hP;
  out["deathHandled"] = deathHandled;
}

}  // namespace rb
