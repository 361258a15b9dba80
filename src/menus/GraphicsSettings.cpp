/*
 * Ties a dropdown to the engine's quality level and writes an accepted choice to the settings
 * store. The first frame shows the level in use and then subscribes; a later change goes through
 * the handler to the engine first and to the store second. The listener id from subscribing is
 * kept so that OnDestroy can unsubscribe.
 */
#include "menus/GraphicsSettings.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Dropdown.h"
#include "platform/SettingsStore.h"

namespace rb {

void GraphicsSettings::OnFirstFrame() {
  Dropdown* dropdown = graphicsDropdown.Get();
  if (!dropdown) return;
  // The value first, then the handler: showing the level in use must not switch it.
  if (const QualitySettings* quality = GetEngine().Service<QualitySettings>())
    dropdown->SetValue(quality->GetQualityLevel());
  listener = dropdown->OnValueChanged().AddListener(*this, [this](int index) { OnGraphicsQualityChanged(index); });
}

void GraphicsSettings::OnGraphicsQualityChanged(int index) {
  QualitySettings* quality = GetEngine().Service<QualitySettings>();
  // An index the engine turns down is not stored either.
  if (!quality || !quality->SetQualityLevel(index)) return;
  // Kept for the next run too.
  std::string error;
  // A failed write is only logged; the new level stays in force for this run.
  if (SettingsStore* settings = GetEngine().Service<SettingsStore>())
    if (!settings->Set("quality", index, error)) GetLog().Warning(error);
}

void GraphicsSettings::OnDestroy() {
  // An id of 0 means nothing was subscribed, as when the first frame found no dropdown.
  if (Dropdown* dropdown = graphicsDropdown.Get(); dropdown && listener != 0)
    dropdown->OnValueChanged().RemoveListener(listener);
  listener = 0;
}

void GraphicsSettings::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["graphicsDropdown"] = bool(graphicsDropdown);
}

}  // namespace rb
