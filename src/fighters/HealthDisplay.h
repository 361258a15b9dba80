// The pieces both fighter healths share: the number and bar they show, the hit sound, and the steps
// every death takes besides the controller's own (the trace record, the clearing of every target).
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/TextLocalizer.h"
#include "fighters/RagdollEnemyAI.h"

namespace rb::health {

// Both bars are scaled to 100 points, whatever the fighter started with.
inline constexpr float kBarScale = 100.0f;

// The locale tables' key for the language's decimal separator ("," in Russian, French, German...).
inline constexpr const char* kDecimalSeparatorKey = "number.decimalSeparator";

// The shortest text that reads back as the same value, with the given decimal separator: 100 -> "100",
// 7.5 -> "7.5" (or "7,5"). Health below 0 shows as 0: the value itself may go on below (the player's
// does), but "-5" health means nothing to a player.
inline std::string FormatNumber(float hp, std::string_view decimalSeparator = ".") {
  std::string text = fmt::format("{}", hp > 0.0f ? hp : 0.0f);
  if (std::size_t dot = text.find('.'); dot != std::string::npos && decimalSeparator != ".")
    text.replace(dot, 1, decimalSeparator);
  return text;
}

// The current language's separator, "." when the tables do not say.
inline std::string DecimalSeparator(const Engine& engine) {
  std::string separator = ".";
  if (const TextLocalizer* tables = engine.Service<TextLocalizer>())
    if (!tables->Translate(kDecimalSeparatorKey, separator) || separator.empty()) separator = ".";
  return separator;
}

// Writes the number and the bar's fill (hp / 100; the bar itself shows it clamped to 0..1).
inline void Show(TextLabel* text, Image* bar, float hp) {
  if (text) text->SetText(FormatNumber(hp, DecimalSeparator(text->GetEngine())));
  if (bar) bar->SetFillAmount(hp / kBarScale);
}

// A dead enemy's bar stays in its place, greyed and faded, so the living ones stand out.
inline void DimWhenDead(SceneObject* bar, float hp) {
  if (!bar) return;
  const glm::vec4 tint = hp > 0.0f ? glm::vec4(1.0f) : glm::vec4(0.5f, 0.5f, 0.5f, 0.45f);
  bar->ForEachInChildren<Graphic>([&](Graphic& g) { g.SetTint(tint); }, true);
}

// Draws one clip at random, makes it the emitter's clip and plays it, cutting off the last one.
inline void PlayHitSound(Random& random, AudioEmitter* emitter, const std::vector<ClipRef>& clips) {
  if (clips.empty()) return;
  const ClipRef& clip = clips[static_cast<std::size_t>(random.Range(static_cast<int>(clips.size())))];
  if (!emitter) return;
  emitter->SetClip(clip);
  emitter->Play();
}

// One "death" trace record per fighter; scenarios and the soak read the deaths from it.
inline void RecordDeath(SceneObject& dead) {
  Trace& trace = dead.GetScene().GetEngine().GetTrace();
  if (trace.Enabled()) trace.Record("death", {{"object", dead.Path()}, {"tag", dead.Tag()}});  // none for nobody
}

// Every enemy controller in the scene, enabled or not (the dead one's own too), drops `dead`.
inline void ClearEnemyTargets(Scene& scene, SceneObject& dead) {
  // The scene's kept list: a death in a crowd does not walk every ragdoll part for the chasers.
  for (RagdollEnemyAI* enemy : scene.Kept<RagdollEnemyAI>()) enemy->ClearTargetIfMatch(&dead);
}

}  // namespace rb::health
