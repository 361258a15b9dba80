// LanguageSetiing: the player's interface language. Its first frame restores the saved choice, else
// the device's language, else the catalogue's first; its handlers cycle through the catalogue's
// languages or pick one of five, and save the choice.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "match/SavedKeys.h"

namespace rb {

class LanguageSetiing : public Behaviour {
  RB_BEHAVIOUR(LanguageSetiing)
 public:
  void SwitchLanguage();               // the next catalogue language, saved
  void SetLanguageByIndex(int index);  // one of orderedLanguages, saved
  // Any catalogue language by its English name, saved, with the same checks and log lines (the
  // settings' German button: German is in the catalogue but not among orderedLanguages).
  void SetLanguageByName(const std::string& name);

  // Read-only views for the settings screen and tests.
  int CurrentIndex() const { return currentIndex; }
  const std::vector<std::string>& Languages() const { return languages; }
  static constexpr int kOrderedCount = 5;

  void OnFirstFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  static constexpr std::string_view LanguageKey = keys::kLanguage.name;
  std::vector<std::string> languages;  // the catalogue's, read at the first frame
  int currentIndex = 0;                // in languages; -1 when the current one is not listed exactly
  const std::array<std::string, kOrderedCount> orderedLanguages{"English", "Russian", "Spanish", "French", "Turkish"};
};

}  // namespace rb
