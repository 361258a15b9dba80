/*
 * Restores, switches and saves the interface language through the localization catalogue. The
 * first frame reads the list of languages and makes one of them current without saving it.
 * SwitchLanguage steps through that list, so it does nothing until the list is filled, while the
 * setters by index and by name ask the catalogue directly. Both ways of choosing write the same
 * key that the first frame reads.
 */
#include "menus/LanguageSetiing.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "platform/LanguageService.h"
#include "platform/LocalizationCatalog.h"
#include "platform/PrefsStore.h"

namespace rb {

void LanguageSetiing::OnFirstFrame() {
  LocalizationCatalog* catalog = GetEngine().Service<LocalizationCatalog>();
  languages = catalog ? catalog->AllLanguages() : std::vector<std::string>();
  if (languages.empty()) {
    GetLog().Error("[LanguageSetiing] В каталоге локализации не найдено ни одного языка!");
    return;
  }
  const PrefsStore* prefs = GetEngine().Service<PrefsStore>();
  const LanguageService* platform = GetEngine().Service<LanguageService>();
  std::string choice;
  // Turns true only when a saved name is also in the catalogue. A saved name the catalogue lacks
  // is therefore treated like no saved name, and the platform is asked instead.
  bool stored = false;
  // A language named on the command line wins over the saved one for this run, and is not saved.
  bool forced = platform && platform->ChosenForThisRun();
  if (prefs && prefs->HasKey(LanguageKey) && !forced) {
    choice = keys::ReadPresenceFirst(*prefs, keys::kLanguage);
    stored = catalog->HasLanguage(choice);
  }
  if (!stored) {
    choice = platform ? platform->SystemLanguage() : std::string();
    // The last resort is the first listed language, whose index is 0.
    if (!catalog->HasLanguage(choice)) {
      catalog->SetCurrentLanguage(languages.front());
      currentIndex = 0;
      return;
    }
  }
  catalog->SetCurrentLanguage(choice);
  auto it = std::find(languages.begin(), languages.end(), choice);
  // -1 when the catalogue matched the name only without its region ("Russian (Russia)").
  currentIndex = it == languages.end() ? -1 : static_cast<int>(it - languages.begin());
}

void LanguageSetiing::SwitchLanguage() {
  // Also keeps the remainder below from dividing by zero.
  if (languages.empty()) return;
  int n = static_cast<int>(languages.size());
  // With five languages, index 4 wraps to 0. The unlisted value -1 becomes 0 too, so the list is
  // then entered at its first language.
  currentIndex = (currentIndex + 1) % n;
  if (currentIndex < 0) currentIndex += n;
  const std::string& name = languages[static_cast<std::size_t>(currentIndex)];
  if (LocalizationCatalog* catalog = GetEngine().Service<LocalizationCatalog>()) catalog->SetCurrentLanguage(name);
  if (PrefsStore* prefs = GetEngine().Service<PrefsStore>()) keys::Write(*prefs, keys::kLanguage, name);
  GetLog().Info("[LanguageSetiing] Язык переключён на: " + name);
}

void LanguageSetiing::SetLanguageByIndex(int index) {
  // An index outside 0 to 4 is ignored without a log line. Index 2 passes "Spanish" on, which must
  // still be found in the catalogue.
  if (index < 0 || index >= kOrderedCount) return;
  SetLanguageByName(orderedLanguages[static_cast<std::size_t>(index)]);
}

void LanguageSetiing::SetLanguageByName(const std::string& name) {
  LocalizationCatalog* catalog = GetEngine().Service<LocalizationCatalog>();
  // An unknown name leaves both the current language and the saved choice as they were.
  if (!catalog || !catalog->HasLanguage(name)) {
    GetLog().Warning("[LanguageSetiing] Язык " + name + " не найден в каталоге локализации!");
    return;
  }
  catalog->SetCurrentLanguage(name);
  if (PrefsStore* prefs = GetEngine().Service<PrefsStore>()) keys::Write(*prefs, keys::kLanguage, name);
  GetLog().Info("[LanguageSetiing] Язык выбран: " + name);
}

void LanguageSetiing::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["languages"] = languages;
  out["currentIndex"] = currentIndex;
  out["orderedLanguages"] = orderedLanguages;
}

}  // namespace rb
