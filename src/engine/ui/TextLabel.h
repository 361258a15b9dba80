// TextLabel: a line or block of text on an element. With a localization key it takes its text from the
// engine's TextLocalizer when enabled and again on every language change; setting a text by hand makes
// it a plain label (so a score the game writes is never replaced by a translation).
#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace rb {

enum class TextAlign {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class TextLocalizer;

class TextLabel : public Graphic {
  RB_BEHAVIOUR(TextLabel)
 public:
  TextLabel() = default;
  explicit TextLabel(std::string text, float fontSize = 32.0f) : text(std::move(text)), fontSize(fontSize) {}

  const std::string& Text() const { return text; }
  void SetText(std::string value);             // also drops the localization key
  float FontSize() const { return fontSize; }  // canvas units
  void SetFontSize(float size) { fontSize = size > 0.0f ? size : 1.0f; }
  TextAlign Alignment() const { return alignment; }
  void SetAlignment(TextAlign a) { alignment = a; }
  bool Wrap() const { return wrap; }  // break lines at the element's width
  void SetWrap(bool value) { wrap = value; }

  const std::string& Key() const { return key; }
  // Localizes now when the label is live; otherwise when it is enabled.
  void SetKey(std::string localizationKey);
  void Relocalize();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void Listen();
  void StopListening();

  std::string text;
  float fontSize = 32.0f;
  TextAlign alignment = TextAlign::MiddleCenter;
  bool wrap = true;
  std::string key;
  bool live = false;  // between OnEnable and OnDisable: only then does it listen
  TextLocalizer* listeningTo = nullptr;
  int listenId = 0;
};

}  // namespace rb
