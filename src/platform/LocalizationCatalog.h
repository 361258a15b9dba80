// LocalizationCatalog: the game's translations. One table per language under assets/locale, listed in
// catalogue order by languages.json:
//
//   languages.json   {"languages": [{"name": "English", "file": "English.json"}, ...]}
//                    an entry may say "enabled": false to keep a language out of the game
//   English.json     {"menu.play": "Play", ...}: each key to its text
//
// English is the fallback: a key a language lacks shows the English text (with one warning per key at
// load), and a key English lacks shows the key itself (one warning per key when first asked for).
// A malformed file is an error naming the file and the line; its language then shows English texts.
//
// It is the engine's TextLocalizer: labels with a key take their text from it and re-localise when
// SetCurrentLanguage announces a change.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/TextLocalizer.h"

namespace rb {

class Log;

class LocalizationCatalog : public TextLocalizer {
 public:
  static constexpr const char* kIndexFile = "languages.json";
  static constexpr const char* kFallbackLanguage = "English";

  explicit LocalizationCatalog(Log& log);
  LocalizationCatalog(const LocalizationCatalog&) = delete;
  LocalizationCatalog& operator=(const LocalizationCatalog&) = delete;

  // Replaces the catalogue with the folder's. Every problem is logged; returns false when there was
  // one (whatever loaded is kept). The current language becomes English (or the first language).
  bool LoadFolder(const std::filesystem::path& folder);

  // Enabled languages, in catalogue order.
  std::vector<std::string> AllLanguages() const;
  // Exact, or after discarding a region: "Russian (Russia)" has "Russian".
  bool HasLanguage(std::string_view name) const;
  // Switches to the language `name` matches (as HasLanguage) and re-localises every keyed text.
  // An unknown name, or the language already current, changes nothing; returns whether it changed.
  bool SetCurrentLanguage(std::string_view name);
  const std::string& CurrentLanguage() const { return current; }

  // The key's text in the current language, else in English, else the key itself.
  std::string Translate(std::string_view key) const;
  // For labels: false when no language has the key, so the label keeps its own text.
  bool Translate(std::string_view key, std::string& text) const override;
  bool HasKey(std::string_view key) const override;

 private:
  struct Language {
    std::string name;
    bool enabled = true;
    std::map<std::string, std::string, std::less<>> texts;
  };

  const Language* Find(std::string_view name) const;  // enabled only, exact or without a region
  const Language* FallbackTable() const;
  bool LoadTable(const std::filesystem::path& file, Language& language);

  Log& log;
  std::vector<Language> languages;  // catalogue order
  std::string current;
  mutable std::set<std::string, std::less<>> warnedKeys;
};

}  // namespace rb
