/*
 * Works out which language the device uses. A locale string is picked from the environment
 * variables, cut down to its language code, looked up in a constant table for an English name, and
 * that name is then narrowed to the platform's own list. FromEnvironment chains these steps, or
 * starts from an override name when one is given and recognised. The steps are static and keep
 * nothing between calls; the object only stores the two resulting names.
 */
#include "platform/LanguageService.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"

namespace rb {

namespace {

struct LanguageCode {
  std::string_view code;  // ISO 639-1, or 639-2 where there is no shorter one
  std::string_view name;
};

// Enough to name any language a desktop is likely to be set to; the rest are "Unknown".
constexpr LanguageCode kCodes[] = {
    {"af", "Afrikaans"},  {"ar", "Arabic"},    {"be", "Belarusian"}, {"bg", "Bulgarian"},  {"ca", "Catalan"},
    {"cs", "Czech"},      {"da", "Danish"},    {"de", "German"},     {"el", "Greek"},      {"en", "English"},
    {"es", "Spanish"},    {"et", "Estonian"},  {"eu", "Basque"},     {"fa", "Persian"},    {"fi", "Finnish"},
    {"fo", "Faroese"},    {"fr", "French"},    {"he", "Hebrew"},     {"iw", "Hebrew"},     {"hi", "Hindi"},
    {"hr", "Croatian"},   {"hu", "Hungarian"}, {"id", "Indonesian"}, {"in", "Indonesian"}, {"is", "Icelandic"},
    {"it", "Italian"},    {"ja", "Japanese"},  {"ka", "Georgian"},   {"kk", "Kazakh"},     {"ko", "Korean"},
    {"lt", "Lithuanian"}, {"lv", "Latvian"},   {"ms", "Malay"},      {"nb", "Norwegian"},  {"nn", "Norwegian"},
    {"no", "Norwegian"},  {"nl", "Dutch"},     {"pl", "Polish"},     {"pt", "Portuguese"}, {"ro", "Romanian"},
    {"ru", "Russian"},    {"sk", "Slovak"},    {"sl", "Slovenian"},  {"sr", "Serbian"},    {"sv", "Swedish"},
    {"th", "Thai"},       {"tr", "Turkish"},   {"uk", "Ukrainian"},  {"vi", "Vietnamese"}, {"zh", "Chinese"},
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only the part before an encoding or modifier counts, so "C.UTF-8" is cut to "C" and matches. An
// empty locale is not a C locale, which lets LANGUAGE apply when no locale variable is set.
bool IsCLocale(std::string_view locale) {
  std::string_view base = locale.substr(0, locale.find_first_of(".@"));
  return base == "C" || base == "POSIX";
}

// The language part of "ll_CC.encoding@modifier" (also "ll-CC"), lower-cased; "" when it is not one.
std::string LanguagePart(std::string_view locale) {
  std::string_view base = locale.substr(0, locale.find_first_of(".@_-"));
  // "pt_BR.UTF-8" has been cut to "pt" and passes; the single letter "C" and longer words such as
  // "russian" are refused here.
  if (base.size() < 2 || base.size() > 3) return {};
  for (char c : base) {
    if (!std::isalpha(static_cast<unsigned char>(c))) return {};
  }
  return Lower(base);
}

// Expects a lower-case code, as LanguagePart returns it; its "" for a refused locale matches no
// entry. The view points into the constant table, so it stays valid after the call.
std::optional<std::string_view> NameOfCode(std::string_view code) {
  for (const auto& entry : kCodes) {
    if (entry.code == code) return entry.name;
  }
  return std::nullopt;
}

// A variable that is set but empty counts as unset, so an empty LC_ALL leaves the choice to
// LC_MESSAGES or LANG.
std::optional<std::string> Variable(const EnvLookup& env, const char* name) {
  auto value = env(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

}  // namespace

LanguageService::LanguageService(std::string currentLanguage, std::string systemLanguage)
    : current(std::move(currentLanguage)), system(std::move(systemLanguage)) {}

std::string LanguageService::LocaleFromEnvironment(const EnvLookup& env,
                                                   const std::function<bool(std::string_view name)>& supported) {
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto value = Variable(env, name)) {
      locale = *value;
      break;
    }
  }
  // As gettext does: LANGUAGE refines the locale, but a locale explicitly set to C means untranslated.
  if (auto list = Variable(env, "LANGUAGE"); list && !IsCLocale(locale)) {
    std::string_view rest = *list;
    std::string firstKnown;
    while (!rest.empty()) {
      std::string_view entry = rest.substr(0, rest.find(':'));
      // The extra 1 skips the colon. The last entry has none, so the count is capped: with "ru"
      // left, 3 becomes 2 and the loop ends.
      rest.remove_prefix(std::min(rest.size(), entry.size() + 1));
      if (entry.empty()) continue;
      auto name = NameOfCode(LanguagePart(entry));
      if (!name) continue;
      // With "uk:ru" and a game that has Russian but not Ukrainian, "uk" is only remembered in
      // firstKnown and "ru" is returned. Without a filter "uk" returns at once.
      if (!supported || supported(*name)) return std::string(entry);
      if (firstKnown.empty()) firstKnown = std::string(entry);
    }
    // None the game has: the locale variables decide, as gettext falls back to the untranslated text.
    if (!firstKnown.empty() && locale.empty()) return firstKnown;
  }
  return locale;
}

std::string LanguageService::SystemLanguageOfLocale(std::string_view locale) {
  // C has to be tested before the lookup: LanguagePart refuses a one-letter code, which would make
  // it "Unknown".
  if (locale.empty() || IsCLocale(locale)) return "English";
  auto name = NameOfCode(LanguagePart(locale));
  return name ? std::string(*name) : std::string("Unknown");
}

bool LanguageService::IsPlatformLanguage(std::string_view value) {
  return std::find(kPlatformLanguages.begin(), kPlatformLanguages.end(), value) != kPlatformLanguages.end();
}

std::string LanguageService::PlatformLanguageOf(std::string_view englishName) {
  return IsPlatformLanguage(englishName) ? std::string(englishName) : std::string("English");
}

std::optional<std::string> LanguageService::CanonicalName(std::string_view name) {
  // "Russian (Russia)": the region does not matter here.
  if (auto paren = name.find(" ("); paren != std::string_view::npos && name.back() == ')') name = name.substr(0, paren);
  std::string lower = Lower(name);
  for (const auto& entry : kCodes) {
    // Both sides are lower-cased, so the typed case does not matter, while the result keeps the
    // table's spelling.
    if (Lower(entry.name) == lower) return std::string(entry.name);
  }
  // A code or a whole locale: "ru", "ru_RU.UTF-8".
  if (auto byCode = NameOfCode(LanguagePart(name))) return std::string(*byCode);
  return std::nullopt;
}

LanguageService LanguageService::FromEnvironment(Log& log, const EnvLookup& env, std::string_view overrideName,
                                                 std::string_view overrideSource,
                                                 const std::function<bool(std::string_view name)>& supported) {
  if (!overrideName.empty()) {
    // The two views can differ: "nl" gives "Dutch" as the system language but "English" as the
    // platform's value, since Dutch is not on its list.
    if (auto name = CanonicalName(overrideName)) return LanguageService(PlatformLanguageOf(*name), *name);
    std::string locale = LocaleFromEnvironment(env, supported);
    std::string system = SystemLanguageOfLocale(locale);
    log.Warningf("{}: unknown language \"{}\"; following the system language ({})", overrideSource, overrideName,
                 system);
    return LanguageService(PlatformLanguageOf(system), system);
  }
  std::string system = SystemLanguageOfLocale(LocaleFromEnvironment(env, supported));
  return LanguageService(PlatformLanguageOf(system), system);
}

}  // namespace rb
