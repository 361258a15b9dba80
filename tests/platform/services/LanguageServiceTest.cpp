/*
 * Checks how locale variables or an explicit name turn into two views of the language: the system
 * language, which may be any the service can name, and the current language, which becomes English
 * when the system one is not a platform value. Tables of cases feed a made-up environment into
 * FromEnvironment, so the variables of the real process play no part. Further cases add the set of
 * languages a game has or an override, and the last test calls the name functions directly.
 */
#include "platform/LanguageService.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/Log.h"

namespace rb {
namespace {

// The lambda keeps its own copy of the map, so the lookup outlives the argument. An absent name
// gives nullopt but a variable set to "" gives an empty string, which lets a case show that the
// service treats both as unset.
EnvLookup Env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

struct LocaleCase {
  std::map<std::string, std::string> env;
  const char* platform;
  const char* system;
};

TEST(LanguageServiceTest, DerivesBothViewsFromTheLocale) {
  // The later cases build up the precedence: LC_MESSAGES beats LANG, LC_ALL beats both, and
  // LANGUAGE beats LANG. LANGUAGE is a list read from the left, so "xx:ja_JP" skips xx and gives
  // Japanese even though LANG is en_US.
  const LocaleCase cases[] = {
      {{{"LANG", "ru_RU.UTF-8"}}, "Russian", "Russian"},
      {{{"LANG", "pt_BR.UTF-8"}}, "Portuguese", "Portuguese"},
      {{{"LANG", "zh_TW.UTF-8"}}, "Chinese", "Chinese"},
      {{{"LANG", "uk_UA"}}, "Ukrainian", "Ukrainian"},
      {{{"LANG", "in_ID"}}, "Indonesian", "Indonesian"},
      {{{"LANG", "tr-TR"}}, "Turkish", "Turkish"},
      {{{"LANG", "nl_NL.UTF-8"}}, "English", "Dutch"},  // named, but not a platform value
      {{{"LANG", "sr_RS@latin"}}, "English", "Serbian"},
      {{{"LANG", "xx_YY.UTF-8"}}, "English", "Unknown"},
      {{{"LANG", "C.UTF-8"}}, "English", "English"},
      {{{"LANG", "POSIX"}}, "English", "English"},
      {{}, "English", "English"},
      {{{"LANG", ""}, {"LC_MESSAGES", "es_ES.UTF-8"}}, "Spanish", "Spanish"},  // empty counts as unset
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}}, "Spanish", "Spanish"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "es_ES"}, {"LC_ALL", "fr_FR"}}, "French", "French"},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "tr:en"}}, "Turkish", "Turkish"},
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "xx:ja_JP"}}, "Japanese", "Japanese"},  // first entry we can name
      {{{"LANGUAGE", "ko"}}, "Korean", "Korean"},
      {{{"LC_ALL", "C"}, {"LANGUAGE", "fr"}}, "English", "English"},  // an explicit C locale is untranslated
  };
  Log log;
  log.SetStderrEnabled(false);
  for (const LocaleCase& c : cases) {
    LanguageService service = LanguageService::FromEnvironment(log, Env(c.env));
    std::string where;
    for (const auto& [k, v] : c.env) where += k + "=" + v + " ";
    EXPECT_EQ(service.CurrentLanguage(), c.platform) << where;
    EXPECT_EQ(service.SystemLanguage(), c.system) << where;
  }
}

TEST(LanguageServiceTest, TheLanguageListIsReadAgainstTheLanguagesTheGameHas) {
  // The game's six; LANGUAGE comes before LC_ALL, LC_MESSAGES and LANG.
  auto has = [](std::string_view name) {
    // This decides which list entry is taken: for "uk:ru" Ukrainian is refused here, so the search
    // moves on to Russian.
    for (std::string_view n : {"English", "Russian", "Spanish", "French", "Turkish", "German"})
      if (n == name) return true;
    return false;
  };
  struct Case {
    std::map<std::string, std::string> env;
    const char* system;
  };
  // The filter does not limit the final result. With "uk" alone there is no other entry and no
  // locale to fall back on, so Ukrainian comes out although the game lacks it.
  const Case cases[] = {
      {{{"LANGUAGE", "uk:ru"}, {"LANG", "uk_UA.UTF-8"}}, "Russian"},
      {{{"LANGUAGE", "uk:ru"}, {"LC_ALL", "en_US.UTF-8"}}, "Russian"},
      {{{"LANGUAGE", "de"}, {"LC_MESSAGES", "fr_FR.UTF-8"}}, "German"},
      {{{"LANGUAGE", "uk:pl"}, {"LANG", "es_ES.UTF-8"}}, "Spanish"},  // none the game has: the locale decides
      {{{"LANGUAGE", "uk"}}, "Ukrainian"},
  };
  Log log;
  log.SetStderrEnabled(false);
  for (const Case& c : cases) {
    // The empty override leaves the choice to the environment.
    LanguageService service = LanguageService::FromEnvironment(log, Env(c.env), {}, "--language", has);
    EXPECT_EQ(service.SystemLanguage(), c.system) << c.env.begin()->second;
  }
}

TEST(LanguageServiceTest, AnOverrideWinsOverTheLocale) {
  struct Case {
    const char* name;
    const char* platform;
    const char* system;
  };
  // An override may be an English name in any case, a name with a region in brackets, a two-letter
  // code or a whole locale string. The environment says Japanese, so an override that was ignored
  // would show up as Japanese.
  const Case cases[] = {
      {"Russian", "Russian", "Russian"},           {"german", "German", "German"},
      {"French (France)", "French", "French"},     {"es", "Spanish", "Spanish"},
      {"pt_BR.UTF-8", "Portuguese", "Portuguese"}, {"Dutch", "English", "Dutch"},
  };
  Log log;
  log.SetStderrEnabled(false);
  CapturingSink lines(log);
  auto env = Env({{"LANG", "ja_JP.UTF-8"}});
  for (const Case& c : cases) {
    LanguageService service = LanguageService::FromEnvironment(log, env, c.name);
    EXPECT_EQ(service.CurrentLanguage(), c.platform) << c.name;
    EXPECT_EQ(service.SystemLanguage(), c.system) << c.name;
  }
  EXPECT_TRUE(lines.Lines().empty());

  LanguageService unknown = LanguageService::FromEnvironment(log, env, "Klingon", "--language");
  EXPECT_EQ(unknown.CurrentLanguage(), "Japanese") << "an unknown name follows the system";
  // The sink was still empty before the unknown name, so this single line belongs to it and must
  // give both the option and the rejected value.
  ASSERT_EQ(lines.Lines().size(), 1u);
  EXPECT_NE(lines.Lines()[0].text.find("--language"), std::string::npos);
  EXPECT_NE(lines.Lines()[0].text.find("Klingon"), std::string::npos);
}

TEST(LanguageServiceTest, EveryPlatformValueIsItsOwnEnglishName) {
  // A platform value has to come through both functions with its exact spelling, so a new entry in
  // kPlatformLanguages must be known to CanonicalName too.
  for (auto value : kPlatformLanguages) {
    EXPECT_EQ(LanguageService::CanonicalName(value), std::string(value));
    EXPECT_EQ(LanguageService::PlatformLanguageOf(value), value);
  }
  // An empty name or the mere start of one gives no language instead of the nearest match.
  EXPECT_FALSE(LanguageService::CanonicalName("").has_value());
  EXPECT_FALSE(LanguageService::CanonicalName("Rus").has_value());
}

}  // namespace
}  // namespace rb
