#include "fighters/PlayerHP.h"

#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "fighters/HealthDisplay.h"
#include "fighters/RagdollRigidbodyController.h"

namespace rb {

void PlayerHP::OnFirstFrame() {
  animator = Object().GetComponent<Animator>();
  // The level's player display; it keeps the scene's own text and fill until the first hit.
  SceneObject* text = GetScene().Find("HPText");
  SceneObject* bar = GetScene().Find("HPBar");
  hpText = text ? text->GetComponent<TextLabel>() : nullptr;
  hpBar = bar ? bar->GetComponent<Image>() : nullptr;
  if (!hpText) GetLog().Errorf("[PlayerHP] {}: на сцене нет \"HPText\" с текстом", Object().Path());
  if (!hpBar) GetLog().Errorf("[PlayerHP] {}: на сцене нет \"HPBar\" с полосой", Object().Path());
}

void PlayerHP::TakeDamage(float damage) {
  const RagdollRigidbodyController* blocker = ragdollController.Get();
  const bool blocked = blocker && blocker->IsBlocking();
  if (blocked) damage *= 0.5f;
  health::PlayHitSound(GetRandom(), audioSource.Get(), hitSounds);
  hP -= damage;
  if (Animator* a = animator.Get()) a->SetTrigger("Hit");
  ShowHealth();
  // The death steps run once: a body hit again still shows its health, but dies and reports only once.
  bool killing = false;
  if (hP <= 0.0f && ragdollController && !deathHandled) {
    ragdollController->Die();
    killing = RunDeathSteps();
  }
  Report(damage, blocked, killing);
}

void PlayerHP::ShowHealth() { health::Show(hpText.Get(), hpBar.Get(), hP); }

void PlayerHP::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["hP"] = hP;
  out["deathHandled"] = deathHandled;
}

}  // namespace rb
