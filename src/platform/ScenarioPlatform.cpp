/*
 * Connects scenario files to the platform services by registering settings, one condition and one
 * snapshot field with a ScenarioRunner. A setting is a pair of functions: the first checks the
 * JSON and returns an empty text or what is wrong with it, the second looks its service up through
 * the engine and hands the value over. The second function reads the JSON without testing its type
 * again, so it depends on the check having passed. Without the service, a setting logs an error
 * and changes nothing, the condition is false and the snapshot field is an empty object.
 */
#include "platform/ScenarioPlatform.h"

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/app/ScenarioRunner.h"
#include "engine/core/DataFile.h"
#include "engine/core/Engine.h"
#include "platform/DeviceInfo.h"
#include "platform/LanguageService.h"
#include "platform/PrefsStore.h"
#include "platform/SimulatedAdService.h"

namespace rb {

namespace {

using nlohmann::json;

// Runs the same LoadTyped that later applies the setting, but on a throwaway store, so the check
// follows the rules of the real load. The scratch log keeps off stderr because the problems travel
// back in the returned text. Five problems give the first three joined by "; " and then "; and 2
// more".
std::string ValidatePrefs(const json& value) {
  Log scratch;
  scratch.SetStderrEnabled(false);
  PrefsStore store(scratch);
  // The first few problems name what to mend; a file with thousands of bad keys gets a count of the rest.
  constexpr std::size_t kShown = 3;
  std::vector<std::string> problems = store.LoadTyped(value);
  std::string text;
  for (std::size_t i = 0; i < problems.size() && i < kShown; ++i) text += (text.empty() ? "" : "; ") + problems[i];
  if (problems.size() > kShown) text += fmt::format("; and {} more", problems.size() - kShown);
  return text;
}

std::string ValidateAds(const json& value) {
  if (!value.is_object())
    return "expected {\"interstitial\": \"shown|unavailable\", \"rewarded\": \"reward|closed|unavailable\"}";
  for (const auto& [key, outcome] : value.items()) {
    bool known = key == "interstitial" || key == "rewarded";
    if (!known) return "unknown advertisement kind '" + ShownText(key) + "' (interstitial or rewarded)";
    // Anything but a string becomes an empty text, which is no listed outcome, so 5 or null is
    // refused below with the same message as a misspelt word.
    std::string text = outcome.is_string() ? outcome.get<std::string>() : std::string();
    // The outcomes differ by kind: "shown" is accepted for an interstitial and refused for a
    // rewarded one, and "closed" the other way round.
    bool ok = key == "interstitial" ? text == "shown" || text == "unavailable"
                                    : text == "reward" || text == "closed" || text == "unavailable";
    if (!ok)
      return key + ": expected " +
             (key == "interstitial" ? "\"shown\" or \"unavailable\"" : "\"reward\", \"closed\" or \"unavailable\"") +
             ", got " + JsonExcerpt(outcome);
  }
  return {};
}

// Needs a value that ValidateAds accepted: get<std::string> throws on a non-string, and the last
// branch of each choice takes whatever is left as unavailable. A kind the file leaves out keeps
// what a new AdScript starts with.
AdScript ScriptOf(const json& value) {
  AdScript script;
  if (value.contains("interstitial"))
    script.interstitial =
        value["interstitial"] == "shown" ? AdScript::Interstitial::Shown : AdScript::Interstitial::Unavailable;
  if (value.contains("rewarded")) {
    const std::string text = value["rewarded"].get<std::string>();
    script.rewarded = text == "reward"   ? AdScript::Rewarded::Reward
                      : text == "closed" ? AdScript::Rewarded::Closed
                                         : AdScript::Rewarded::Unavailable;
  }
  return script;
}

// Guarantees the shape that EvalPref indexes into unchecked: exactly two elements, the first a
// string. An object passes only if it parses as a typed value, and an array is refused.
std::string ValidatePrefCondition(const json& value) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_string())
    return "expected [\"key\", value], got " + JsonExcerpt(value);
  const json& expected = value[1];
  if (expected.is_object()) {
    PrefsValue typed;
    std::string problem;
    return TypedPrefsValueFromJson(expected, typed, problem) ? std::string() : "the value: " + problem;
  }
  if (expected.is_null() || expected.is_boolean() || expected.is_number() || expected.is_string()) return {};
  return "the value should be true/false, a number, a text, null (absent) or typed like {\"int\": 1}, got " +
         JsonExcerpt(expected);
}

// Compares kinds as well as values: a bare true does not match an int key holding 1, and {"float":
// 1} does not match it either. Null is settled by EvalPref before this is called.
bool Matches(const PrefsValue& stored, const json& expected) {
  if (expected.is_object()) {
    PrefsValue typed;
    std::string problem;
    return TypedPrefsValueFromJson(expected, typed, problem) && SamePrefsValue(stored, typed);
  }
  if (expected.is_boolean())
    return std::holds_alternative<bool>(stored) && std::get<bool>(stored) == expected.get<bool>();
  if (expected.is_string())
    return std::holds_alternative<std::string>(stored) &&
           std::get<std::string>(stored) == expected.get_ref<const std::string&>();
  if (expected.is_number()) {
    // Every 32-bit integer is exact as a double, so an int key holding 200 equals both 200 and
    // 200.0, while 200.5 matches no int key.
    double number = expected.get<double>();
    if (const auto* i = std::get_if<std::int32_t>(&stored)) return static_cast<double>(*i) == number;
    // A float key compares at float precision, as the value was stored.
    if (const auto* f = std::get_if<float>(&stored)) return *f == static_cast<float>(number);
  }
  // A number compared with a bool or text key ends here.
  return false;
}

bool EvalPref(ScenarioRunner& runner, const json& value) {
  PrefsStore* store = runner.GetEngine().Service<PrefsStore>();
  // Without a store even a null expectation is false, so a missing service cannot pass for an
  // absent key.
  if (!store) return false;
  const std::string& key = value[0].get_ref<const std::string&>();
  const json& expected = value[1];
  // Absence is settled before any value is read: a missing key satisfies null and nothing else,
  // and a present key never satisfies null.
  if (!store->HasKey(key)) return expected.is_null();
  if (expected.is_null()) return false;
  // The snapshot is typed JSON, so parsing the entry back gives Matches the key's stored type as
  // well as its value.
  json snapshot = store->Snapshot();
  PrefsValue stored;
  std::string problem;
  if (!TypedPrefsValueFromJson(snapshot[key], stored, problem)) return false;
  return Matches(stored, expected);
}

// Returns void so that a setting's second function can log and leave in one statement.
void Missing(ScenarioRunner& runner, const char* setting, const char* service) {
  runner.GetEngine().GetLog().Errorf("scenario: \"{}\" needs the {}, which this run does not have", setting, service);
}

}  // namespace

void RegisterScenarioPlatform(ScenarioRunner& runner) {
  runner.RegisterSetting("prefs", {ValidatePrefs, [](ScenarioRunner& r, const json& value) {
                                     PrefsStore* store = r.GetEngine().Service<PrefsStore>();
                                     if (!store) return Missing(r, "prefs", "preference store");
                                     store->LoadTyped(value);  // validated before the run
                                   }});
  runner.RegisterSetting("ads", {ValidateAds, [](ScenarioRunner& r, const json& value) {
                                   auto* ads = r.GetEngine().Service<SimulatedAdService>();
                                   if (!ads) return Missing(r, "ads", "simulated advertisements");
                                   ads->SetScript(ScriptOf(value));
                                 }});
  runner.RegisterSetting("mobile", {[](const json& value) {
                                      return value.is_boolean() ? std::string()
                                                                : "expected true or false, got " + JsonExcerpt(value);
                                    },
                                    [](ScenarioRunner& r, const json& value) {
                                      DeviceInfo* device = r.GetEngine().Service<DeviceInfo>();
                                      if (!device) return Missing(r, "mobile", "device information");
                                      device->SetMobile(value.get<bool>());
                                    }});
  runner.RegisterSetting("systemLanguage",
                         {[](const json& value) {
                            return value.is_string() && !value.get_ref<const std::string&>().empty()
                                       ? std::string()
                                       : "expected a language's English name such as \"Russian\", got " +
                                             JsonExcerpt(value);
                          },
                          [](ScenarioRunner& r, const json& value) {
                            LanguageService* language = r.GetEngine().Service<LanguageService>();
                            if (!language) return Missing(r, "systemLanguage", "language service");
                            language->SetSystemLanguage(value.get<std::string>());
                          }});
  runner.RegisterSetting("platformLanguage",
                         {[](const json& value) {
                            // The string test must come first, since get<std::string> throws on
                            // any other kind.
                            if (value.is_string() && LanguageService::IsPlatformLanguage(value.get<std::string>()))
                              return std::string();
                            std::string list;
                            for (auto name : kPlatformLanguages) list += (list.empty() ? "" : ", ") + std::string(name);
                            return "expected one of " + list + ", got " + JsonExcerpt(value);
                          },
                          [](ScenarioRunner& r, const json& value) {
                            LanguageService* language = r.GetEngine().Service<LanguageService>();
                            if (!language) return Missing(r, "platformLanguage", "language service");
                            language->SetCurrentLanguage(value.get<std::string>());
                          }});
  runner.RegisterCondition("pref", {ValidatePrefCondition, EvalPref});
  // This lambda keeps a reference to `runner`, where the settings receive theirs as an argument,
  // so the runner must stay alive and in place for as long as the field can be called.
  runner.AddSnapshotField([&runner](json& record) {
    PrefsStore* store = runner.GetEngine().Service<PrefsStore>();
    record["prefs"] = store ? store->Snapshot() : json::object();
  });
}

}  // namespace rb
