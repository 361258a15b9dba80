/*
 * Keeps a label's text either set by hand or bound to a localization key, and manages the
 * subscription that refreshes it. A key set while the label is disabled is only stored; OnEnable
 * then subscribes and translates, as SetKey does at once on a live label. Disabling, destroying or
 * dropping the key ends the subscription.
 */
#include "engine/ui/TextLabel.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/ui/TextLocalizer.h"

namespace rb {

void TextLabel::SetText(std::string value) {
  text = std::move(value);
  if (!key.empty()) {
    key.clear();
    StopListening();
  }
}

void TextLabel::SetKey(std::string localizationKey) {
  key = std::move(localizationKey);
  if (key.empty()) {
    StopListening();
    return;
  }
  if (!live) return;  // OnEnable will
  Listen();
  Relocalize();
}

void TextLabel::Relocalize() {
  if (key.empty()) return;
  const TextLocalizer* localizer = GetEngine().Service<TextLocalizer>();
  std::string translated;
  if (localizer && localizer->Translate(key, translated)) text = std::move(translated);
}

void TextLabel::Listen() {
  TextLocalizer* localizer = GetEngine().Service<TextLocalizer>();
  // Already subscribed to the localizer in service, so changing the key keeps the one
  // subscription; Relocalize reads the key afresh on each call.
  if (localizer == listeningTo) return;
  StopListening();
  if (!localizer) return;
  listeningTo = localizer;
  listenId = localizer->Subscribe([this] { Relocalize(); }, Life());
}

void TextLabel::StopListening() {
  // Only unsubscribe from the localizer still in service: one replaced meanwhile may be gone.
  if (listeningTo && GetEngine().Service<TextLocalizer>() == listeningTo) listeningTo->Unsubscribe(listenId);
  listeningTo = nullptr;
  listenId = 0;
}

void TextLabel::OnEnable() {
  live = true;
  if (key.empty()) return;
  Listen();
  Relocalize();
}

void TextLabel::OnDisable() {
  live = false;
  StopListening();
}

void TextLabel::OnDestroy() { StopListening(); }

void TextLabel::Describe(nlohmann::json& out) const {
  Graphic::Describe(out);
  out["text"] = text;
  if (!key.empty()) out["key"] = key;
}

}  // namespace rb
