/*
 * Keeps the graphics of one object in step with the colourblind setting. Creation, enabling and a
 * store notice for that key all lead to Apply, which reads the setting afresh, so a missed notice
 * is made good on the next enable.
 */
#include "content/ColourblindPalette.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Outline.h"
#include "platform/SettingsStore.h"

namespace rb {

void ColourblindPalette::OnCreate() {
  if (SettingsStore* store = GetEngine().Service<SettingsStore>())
    listener = store->AddListener([this](std::string_view key) {
      if (key == "colourblind") Apply();
    });
  Apply();
}

void ColourblindPalette::OnDestroy() {
  // Zero stands for no listener, as when there was no store at creation.
  if (SettingsStore* store = GetEngine().Service<SettingsStore>(); store && listener) store->RemoveListener(listener);
  listener = 0;
}

void ColourblindPalette::Apply() {
  const Settings* settings = GetEngine().Service<Settings>();
  // Without a Settings service the usual colours stay.
  on = settings && settings->colourblind;
  for (Graphic* graphic : Object().GetComponents<Graphic>()) graphic->SetColor(on ? colourblind : usual);
  if (!outlineWhenOn) return;
  Outline* rim = Object().GetComponent<Outline>();
  // The rim is made the first time it is needed and from then on just switched on and off.
  if (!rim && on) rim = &Object().AddComponent<Outline>(palette::kSelectionRim, glm::vec2(5.0f, -5.0f));
  if (rim) rim->SetEnabled(on);
}

void ColourblindPalette::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["colourblind"] = on;
}

ColourblindPalette& UsePalette(Graphic& graphic, const glm::vec4& colourblind, bool outlineWhenOn) {
  return graphic.Object().AddComponent<ColourblindPalette>(graphic.Color(), colourblind, outlineWhenOn);
}

}  // namespace rb
