/*
 * Keeps one table of setting keys and uses it to check, store, read back, load and serialise them.
 * Each KeySpec joins a key to a setter, which returns an empty text or what it expected, and to a
 * getter that gives JSON. Set, Get, Keys, Parse and ToJson all work through Specs(), so a key
 * added there reaches them all. Parse applies a file key by key, leaves the default in place of a
 * refused value and keeps the whole document, from which ToJson later starts so that unknown keys
 * are carried over.
 */
#include "platform/Settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "engine/core/DataFile.h"
#include "engine/core/Log.h"

namespace rb {

namespace {

using nlohmann::json;

// A float as the file and the console show it: the shortest text that reads back as the same float.
json FloatJson(float value) {
  // Handing the float straight to json would widen it to a double, and 0.9f would be written as
  // 0.8999999761581421. Going through the text "0.9" gives the double 0.9 instead.
  std::string text = fmt::format("{}", value);
  return json(std::stod(text));
}

std::string FloatText(float value) { return fmt::format("{}", value); }

// One key of the file: how its value is checked and stored, and how it is read back.
struct KeySpec {
  // A view, not a copy: the names are string literals, which outlive the table and the list that
  // Keys() hands out.
  std::string_view name;
  // Stores `value` or returns why not ("a whole number", "a number from 0 to 1"...), changing nothing.
  std::function<std::string(Settings&, const json&)> set;
  // ToJson also compares this result with that of a default Settings to decide whether a key needs
  // writing, so equal settings must give equal JSON.
  std::function<json(const Settings&)> get;
};

// As with the other setters, the returned text completes the sentence "... should be ..." in the
// messages of Set and Parse, and an empty text means the field was stored.
std::string ExpectBool(bool& field, const json& value) {
  if (!value.is_boolean()) return "true or false";
  field = value.get<bool>();
  return {};
}

std::string ExpectString(std::string& field, const json& value) {
  if (!value.is_string()) return "a string";
  field = value.get<std::string>();
  return {};
}

// The limits are inclusive and appear in the message, so the text follows the constants passed in.
// The field is assigned only after all the tests, which keeps the promise that a refused value
// changes nothing.
std::string ExpectRange(float& field, const json& value, float lo, float hi) {
  std::string expected = fmt::format("a number from {} to {}", lo, hi);
  if (!value.is_number()) return expected;
  // Compared as the float it becomes, so that 0.9 in the file is within a range that ends at 0.9f.
  auto v = static_cast<float>(value.get<double>());
  // NaN needs the isfinite test: both comparisons are false for it, so it would otherwise count as
  // within range.
  if (!std::isfinite(v) || v < lo || v > hi) return expected;
  field = v;
  return {};
}

// Bool, Text and Range build a table entry from a pointer to member, so one setter and one getter
// work on whichever Settings object is passed in: the live one, a trial copy or the defaults.
KeySpec Bool(std::string_view name, bool Settings::*field) {
  return {name, [field](Settings& s, const json& v) { return ExpectBool(s.*field, v); },
          [field](const Settings& s) { return json(s.*field); }};
}

KeySpec Text(std::string_view name, std::string Settings::*field) {
  return {name, [field](Settings& s, const json& v) { return ExpectString(s.*field, v); },
          [field](const Settings& s) { return json(s.*field); }};
}

KeySpec Range(std::string_view name, float Settings::*field, float lo, float hi) {
  return {name, [field, lo, hi](Settings& s, const json& v) { return ExpectRange(s.*field, v, lo, hi); },
          [field](const Settings& s) { return FloatJson(s.*field); }};
}

// Splits at the first x or X and requires both parts to be whole numbers within the side limits.
// The outputs are written only at the end, so a failed parse leaves the caller's size alone.
bool ParseWindowSize(std::string_view text, int& width, int& height) {
  auto x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  auto number = [](std::string_view part, int& out) {
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
    // The end test refuses trailing characters: "1280x720x2" splits into "1280" and "720x2", and
    // the second part stops at the x. An empty part, a leading space or a number too large for an
    // int fails as well.
    return ec == std::errc() && end == part.data() + part.size() && !part.empty();
  };
  int w = 0, h = 0;
  if (!number(text.substr(0, x), w) || !number(text.substr(x + 1), h)) return false;
  if (w < Settings::kMinWindowSide || h < Settings::kMinWindowSide || w > Settings::kMaxWindowSide ||
      h > Settings::kMaxWindowSide)
    return false;
  width = w;
  height = h;
  return true;
}

// Works on a copy, so a bad entry after a good one leaves all the ids as they were. Ids the object
// does not mention keep their current values, and unknown names are passed over here; Parse warns
// about them. An apiKey of 5 gives: an object of strings ("apiKey" is number).
std::string SetAnalytics(Settings& s, const json& value) {
  if (!value.is_object()) return "an object";
  AnalyticsSettings next = s.analytics;
  for (const auto& [name, entry] : value.items()) {
    std::string* field = name == "projectId"       ? &next.projectId
                         : name == "environmentId" ? &next.environmentId
                         : name == "apiKey"        ? &next.apiKey
                                                   : nullptr;
    if (field && !entry.is_string()) return "an object of strings (\"" + name + "\" is " + entry.type_name() + ")";
    if (field) *field = entry.get<std::string>();
  }
  s.analytics = next;
  return {};
}

// Built once on first use and not changed afterwards, which keeps the pointers returned by
// FindSpec valid. The order of the entries is the order of Keys().
const std::vector<KeySpec>& Specs() {
  static const std::vector<KeySpec> specs = [] {
    std::vector<KeySpec> k;
    k.push_back(Bool("touch", &Settings::touch));
    k.push_back({"ads",
                 [](Settings& s, const json& v) -> std::string {
                   if (!v.is_string() || !IsAdsPolicy(v.get<std::string>())) return "one of fill, fail, close, instant";
                   s.ads = v.get<std::string>();
                   return {};
                 },
                 [](const Settings& s) { return json(s.ads); }});
    k.push_back(Text("language", &Settings::language));
    k.push_back({"analytics", SetAnalytics, [](const Settings& s) {
                   return json{{"projectId", s.analytics.projectId},
                               {"environmentId", s.analytics.environmentId},
                               {"apiKey", s.analytics.apiKey}};
                 }});
    k.push_back({"quality",
                 [](Settings& s, const json& v) -> std::string {
                   const char* expected = "a quality level from 0 (or -1 for automatic)";
                   // Only JSON integers pass, so 2.0 is refused although its value is whole.
                   if (!v.is_number_integer()) return expected;
                   // The unsigned case is tested apart because a huge unsigned number read as
                   // signed would wrap: 18446744073709551615 would become -1 and pass as
                   // automatic. Once both limits are checked, the narrowing to int below loses
                   // nothing.
                   if (v.is_number_unsigned()
                           ? v.get<std::uint64_t>() > std::numeric_limits<int>::max()
                           : v.get<std::int64_t>() < -1 || v.get<std::int64_t>() > std::numeric_limits<int>::max())
                     return expected;
                   s.quality = static_cast<int>(v.get<std::int64_t>());
                   return {};
                 },
                 [](const Settings& s) { return json(s.quality); }});
    k.push_back(Text("projectUrl", &Settings::projectUrl));
    k.push_back({"interstitialCooldown",
                 [](Settings& s, const json& v) -> std::string {
                   // There is a lower limit but no upper one, and the value stays a double, so
                   // this key does not use Range.
                   if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0.0)
                     return "a number of seconds, 0 or more";
                   s.interstitialCooldown = v.get<double>();
                   return {};
                 },
                 [](const Settings& s) { return json(s.interstitialCooldown); }});
    k.push_back(Range("masterVolume", &Settings::masterVolume, 0.0f, 1.0f));
    k.push_back(Range("musicVolume", &Settings::musicVolume, 0.0f, 1.0f));
    k.push_back(Range("effectsVolume", &Settings::effectsVolume, 0.0f, 1.0f));
    k.push_back(Bool("invertX", &Settings::invertX));
    k.push_back(Bool("invertY", &Settings::invertY));
    k.push_back(Range("padDeadZone", &Settings::padDeadZone, 0.0f, Settings::kMaxPadDeadZone));
    k.push_back({"bindings",
                 [](Settings& s, const json& v) -> std::string {
                   // Only the outer shape is checked; what the object says about each action is
                   // stored unexamined.
                   if (!v.is_object()) return "an object of actions";
                   s.bindings = v;
                   return {};
                 },
                 [](const Settings& s) { return s.bindings; }});
    k.push_back(Bool("fullscreen", &Settings::fullscreen));
    k.push_back({"windowSize",
                 [](Settings& s, const json& v) -> std::string {
                   // Both sides are set from one string, and ParseWindowSize writes them together
                   // or not at all.
                   std::string expected = fmt::format("a size such as \"1280x720\" (each side {} to {})",
                                                      Settings::kMinWindowSide, Settings::kMaxWindowSide);
                   if (!v.is_string() || !ParseWindowSize(v.get<std::string>(), s.windowWidth, s.windowHeight))
                     return expected;
                   return {};
                 },
                 [](const Settings& s) { return json(fmt::format("{}x{}", s.windowWidth, s.windowHeight)); }});
    k.push_back(Bool("vsync", &Settings::vsync));
    k.push_back({"fpsCap",
                 [](Settings& s, const json& v) -> std::string {
                   // The integer test guards the search: without it 60.5 would be cut to 60 by the
                   // conversion and accepted.
                   if (!v.is_number_integer() ||
                       std::find(kFpsCaps.begin(), kFpsCaps.end(), v.get<std::int64_t>()) == kFpsCaps.end())
                     return "one of 30, 60, 120, 144 or 0 for none";
                   s.fpsCap = static_cast<int>(v.get<std::int64_t>());
                   return {};
                 },
                 [](const Settings& s) { return json(s.fpsCap); }});
    k.push_back({"renderScale",
                 [](Settings& s, const json& v) -> std::string {
                   // 0 hands the choice back to the quality level.
                   if (v.is_number() && v.get<double>() == 0.0) {
                     // Accepted before the range check, so 0 is valid whatever the lowest scale
                     // is.
                     s.renderScale = 0.0f;
                     return {};
                   }
                   // A refused value gets the range message with the extra choice of 0 added to
                   // it.
                   std::string problem =
                       ExpectRange(s.renderScale, v, Settings::kMinRenderScale, Settings::kMaxRenderScale);
                   return problem.empty() ? problem : problem + " (or 0 to follow the quality level)";
                 },
                 [](const Settings& s) { return FloatJson(s.renderScale); }});
    k.push_back(Range("fov", &Settings::fov, Settings::kMinFov, Settings::kMaxFov));
    k.push_back(Bool("cameraShake", &Settings::cameraShake));
    k.push_back(Bool("damageNumbers", &Settings::damageNumbers));
    k.push_back(Range("uiScale", &Settings::uiScale, Settings::kMinUiScale, Settings::kMaxUiScale));
    k.push_back(Bool("colourblind", &Settings::colourblind));
    return k;
  }();
  return specs;
}

// Returns null for an unknown key, and each caller turns that into its own answer: an error, a
// null value or a warning. The match is exact, including case.
const KeySpec* FindSpec(std::string_view key) {
  for (const KeySpec& spec : Specs())
    if (spec.name == key) return &spec;
  return nullptr;
}

// A value as a message quotes it; a long one is cut short, so a huge entry cannot flood the log.
std::string Describe(const json& value) { return JsonExcerpt(value); }

}  // namespace

bool IsAdsPolicy(std::string_view policy) {
  return std::find(kAdsPolicies.begin(), kAdsPolicies.end(), policy) != kAdsPolicies.end();
}

// An empty directory gives an empty path rather than a bare "settings.json", which would point
// into the current directory.
std::filesystem::path Settings::DefaultPath(const EnvLookup& env) {
  auto dir = DefaultConfigDir(env);
  return dir.empty() ? std::filesystem::path() : dir / "settings.json";
}

const std::vector<std::string_view>& Settings::Keys() {
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> out;
    for (const KeySpec& spec : Specs()) out.push_back(spec.name);
    return out;
  }();
  return keys;
}

bool Settings::IsKey(std::string_view key) { return FindSpec(key) != nullptr; }

// Returns false with `error` filled in when the key is unknown or the value refused; `error` is
// left untouched on success. The setter runs on a full copy that replaces this object only
// afterwards. `document` is not updated here, as ToJson lays the current values over it.
bool Settings::Set(std::string_view key, const json& value, std::string& error) {
  const KeySpec* spec = FindSpec(key);
  if (!spec) {
    error = "unknown setting \"" + std::string(key) + "\"";
    return false;
  }
  Settings next = *this;  // a half-checked value never lands
  std::string expected = spec->set(next, value);
  if (!expected.empty()) {
    error = "\"" + std::string(key) + "\" should be " + expected + ", not " + Describe(value);
    return false;
  }
  *this = std::move(next);
  return true;
}

// An unknown key gives a JSON null.
json Settings::Get(std::string_view key) const {
  const KeySpec* spec = FindSpec(key);
  return spec ? spec->get(*this) : json();
}

// Strings come back without quotes and fractional numbers at float precision; the rest is dumped
// as JSON, so an unknown key reads "null" and a flag "true" or "false".
std::string Settings::Text(std::string_view key) const {
  json value = Get(key);
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_float()) return FloatText(static_cast<float>(value.get<double>()));
  return value.dump();
}

// Starts from the loaded document, then writes a key if the document already has it or if its
// value differs from the default. A setting put back to its default therefore still replaces the
// old entry, while one never touched stays out. A refused entry in the document is replaced by the
// value in use.
json Settings::ToJson() const {
  json out = document.is_object() ? document : json::object();
  static const Settings defaults;
  for (const KeySpec& spec : Specs()) {
    json value = spec.get(*this);
    if (out.contains(spec.name) || value != spec.get(defaults)) {
      if (spec.name == "analytics" && out.contains("analytics") && out["analytics"].is_object()) {
        // Ids this build does not know stay beside the ones it does.
        for (auto& [name, entry] : value.items()) out["analytics"][name] = entry;
      } else {
        out[std::string(spec.name)] = std::move(value);
      }
    }
  }
  return out;
}

// Lets typed text go without quotes: true and 60 parse as JSON, while 1280x720 or fill does not
// and becomes a string. A string setting whose text is itself valid JSON, such as 123, needs its
// own quotes to stay a string.
json ParseSettingText(std::string_view text) {
  // The final false turns exceptions off, so bad text comes back as a discarded value to be tested
  // below.
  json value = json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return json(std::string(text));
  return value;
}

Settings Settings::Load(Log& log, const std::filesystem::path& file) {
  // Opened without blocking and read only when it is a regular file of sane size: a FIFO or a link
  // to a device must not hang or swamp the start, it only costs the settings.
  DataFileRead read = ReadDataFile(file, kMaxFileBytes);
  // A missing file is an ordinary start with the defaults and is not logged, unlike a file that
  // exists but cannot be read.
  if (read.status == DataFileRead::Status::Missing) return {};
  if (!read.Ok()) {
    log.Errorf("Settings file '{}' could not be read ({}); using default settings", file.string(), read.problem);
    return {};
  }
  return Parse(log, read.text, file);
}

// Text that is not a JSON object costs all the settings, whereas a bad value inside an object
// costs just its own key. Each of these cases is logged with the file's name, and `file` is used
// for nothing else here.
Settings Settings::Parse(Log& log, std::string_view text, const std::filesystem::path& file) {
  Settings settings;
  json document;
  JsonParseError error;
  if (!ParseJson(text, document, error)) {
    log.Errorf("Settings file '{}' is not valid JSON (line {}, column {}: {}); using default settings", file.string(),
               error.line, error.column, error.message);
    return settings;
  }
  if (!document.is_object()) {
    log.Errorf("Settings file '{}' should hold a JSON object, not {}; using default settings", file.string(),
               document.type_name());
    return settings;
  }

  const Settings defaults;
  for (const auto& [key, value] : document.items()) {
    const KeySpec* spec = FindSpec(key);
    if (!spec) {
      log.Warningf("Settings file '{}': unknown key \"{}\" kept as it is", file.string(), ShownText(key));
      // Nothing is stored for an unknown key; it is kept by living on in `document`.
      continue;
    }
    // The setter works directly on the result, without the trial copy that Set makes. This relies
    // on setters changing nothing when they refuse, so the field still has the default that the
    // warning names.
    std::string expected = spec->set(settings, value);
    if (!expected.empty()) {
      json fallback = spec->get(defaults);
      log.Warningf("Settings file '{}': \"{}\" should be {}, not {}; using the default {}", file.string(), key,
                   expected, Describe(value), fallback.is_object() ? std::string("(none)") : Describe(fallback));
    }
    // Checked apart because SetAnalytics passes over unknown names without reporting them.
    if (key == "analytics" && value.is_object()) {
      for (const auto& [name, entry] : value.items())
        if (name != "projectId" && name != "environmentId" && name != "apiKey")
          log.Warningf("Settings file '{}': unknown key \"analytics.{}\" kept as it is", file.string(),
                       ShownText(name));
    }
  }
  // Moved only after the loop, whose keys and values refer into the document.
  settings.document = std::move(document);
  return settings;
}

}  // namespace rb
