// LanguageService: the device's language, from the system locale. Two views of it:
//  - CurrentLanguage(): the platform's language value, one of kPlatformLanguages ("English" for a
//    language outside that list);
//  - SystemLanguage(): the language's English name ("Russian", "Dutch", ...), "Unknown" for a locale
//    whose language we cannot name.
// The locale is read as gettext does: LANGUAGE (a colon-separated list; its first entry we can name),
// unless the locale itself is "C"/"POSIX", then LC_ALL, LC_MESSAGES, LANG, the first that is set.
// --language (or the settings file's "language") overrides both views.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/DataPaths.h"

namespace rb {

class Log;

inline constexpr std::array<std::string_view, 15> kPlatformLanguages{
    "English",    "Russian", "Japanese", "Chinese", "Turkish",   "Hindi",  "Korean", "Portuguese",
    "Indonesian", "German",  "Spanish",  "Italian", "Ukrainian", "Polish", "French"};

class LanguageService {
 public:
  LanguageService(std::string currentLanguage, std::string systemLanguage);

  // From the process's locale, or from `overrideName` when it is not empty; `overrideSource` names
  // where the override came from ("--language", "settings.json") in the warning for a name we do not know.
  static LanguageService FromEnvironment(Log& log, const EnvLookup& env, std::string_view overrideName = {},
                                         std::string_view overrideSource = "--language",
                                         const std::function<bool(std::string_view name)>& supported = {});

  const std::string& CurrentLanguage() const { return current; }
  const std::string& SystemLanguage() const { return system; }
  // The player named the language for this run (--language): it wins over a saved choice, unsaved.
  bool ChosenForThisRun() const { return chosenForRun; }
  void SetChosenForThisRun(bool value) { chosenForRun = value; }
  // Scenarios set each view on its own.
  void SetCurrentLanguage(std::string value) { current = std::move(value); }
  void SetSystemLanguage(std::string value) { system = std::move(value); }

  // --- The derivation, step by step ---------------------------------------------------------------
  // The locale string that decides, e.g. "ru_RU.UTF-8"; "" when nothing is set.
  // With `supported`, LANGUAGE's first entry whose language the game has wins ("uk:ru" gives Russian
  // when there is no Ukrainian); without it, its first entry we can name.
  static std::string LocaleFromEnvironment(const EnvLookup& env,
                                           const std::function<bool(std::string_view name)>& supported = {});
  // "ru_RU.UTF-8" → "Russian", "pt-BR" → "Portuguese", "C" or "" → "English", "xx_YY" → "Unknown".
  static std::string SystemLanguageOfLocale(std::string_view locale);
  // An English name to the platform's value: itself when the platform lists it, else "English".
  static std::string PlatformLanguageOf(std::string_view englishName);
  // A name a player may type: "russian", "Russian (Russia)", "ru", "ru_RU" → "Russian"; nullopt when
  // we know no such language.
  static std::optional<std::string> CanonicalName(std::string_view name);
  static bool IsPlatformLanguage(std::string_view value);

 private:
  std::string current;
  std::string system;
  bool chosenForRun = false;
};

}  // namespace rb
