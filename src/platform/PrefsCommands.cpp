/*
 * Registers one console command that reads or writes a single stored preference. The handler picks
 * the action from the first argument. A get turns the key's entry in a store snapshot back into a
 * typed value; a set parses text into a typed value and passes it to the store's setter for that
 * type. Both answer in the same "key = value (type)" form, and refused input comes back as a false
 * result with a sentence.
 */
#include "platform/PrefsCommands.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/Engine.h"
#include "platform/PrefsStore.h"

namespace rb {

namespace {

constexpr const char* kUsage = "usage: pref get KEY | pref set KEY bool|int|float|string VALUE";

std::string Shown(const std::string& key, const PrefsValue& value) {
  // The replace handler substitutes invalid UTF-8 where dump would otherwise throw. Strings come
  // out quoted, so the string "1" reads differently from the int 1.
  return key + " = " + PrefsValueToJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + " (" +
         PrefsValueTypeName(value) + ")";
}

// The value text as TYPE, or a sentence saying why not.
bool ParseValue(const std::string& type, const std::string& text, PrefsValue& out, std::string& problem) {
  if (type == "bool") {
    if (text == "true" || text == "1") {
      out = true;
    } else if (text == "false" || text == "0") {
      out = false;
    } else {
      problem = "a bool is true or false, not '" + text + "'";
      return false;
    }
    return true;
  }
  if (type == "int") {
    std::int32_t number = 0;
    // from_chars takes a minus sign but no plus and no leading space. On "12x" it stops at the x
    // without an error, so the end pointer must be compared as well.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error == std::errc::result_out_of_range) {
      problem = "'" + text + "' is outside the int range -2147483648 to 2147483647";
      return false;
    }
    if (error != std::errc() || end != text.data() + text.size()) {
      problem = "an int is a whole number, not '" + text + "'";
      return false;
    }
    out = number;
    return true;
  }
  if (type == "float") {
    char* end = nullptr;
    errno = 0;
    float number = text.empty() ? 0.0f : std::strtof(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) {
      problem = "a float is a number, not '" + text + "'";
      return false;
    }
    // strtof may report ERANGE for tiny results too, so only an infinite one is refused: "1e39"
    // fails, while "1e-50" is stored as the value strtof returns. A typed "inf" sets no ERANGE and
    // is accepted.
    if (errno == ERANGE && std::isinf(number)) {
      problem = "'" + text + "' is beyond the float range";
      return false;
    }
    out = number;
    return true;
  }
  if (type == "string") {
    if (!IsValidUtf8(text)) {
      problem = "the text is not valid UTF-8";
      return false;
    }
    out = text;
    return true;
  }
  problem = "TYPE is bool, int, float or string, not '" + type + "'";
  return false;
}

ConsoleResult Get(PrefsStore& store, const ConsoleArgs& args) {
  if (args.Count() > 2) return {false, std::string("pref get takes only KEY; ") + kUsage};
  const std::string& key = args.Str(1);
  if (!store.HasKey(key)) return {true, key + " is not set"};
  // operator[] would insert a null for an absent key, so HasKey has to come first.
  nlohmann::json typed = store.Snapshot()[key];
  PrefsValue value;
  std::string problem;
  if (!TypedPrefsValueFromJson(typed, value, problem)) return {false, key + ": " + problem};
  return {true, Shown(key, value)};
}

ConsoleResult Set(PrefsStore& store, const ConsoleArgs& args) {
  if (args.Count() < 4) return {false, std::string("pref set needs KEY, TYPE and VALUE; ") + kUsage};
  const std::string& key = args.Str(1);
  PrefsValue value;
  std::string problem;
  if (!ParseValue(args.Str(2), args.Str(3), value, problem)) return {false, problem};
  // The setters return nothing and only log a refused key, so without this check the command would
  // report a set that never happened.
  if (!IsValidUtf8(key)) return {false, "the key is not valid UTF-8"};
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          store.SetBool(key, v, true);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          store.SetInt(key, v, true);
        } else if constexpr (std::is_same_v<T, float>) {
          store.SetFloat(key, v, true);
        } else {
          store.SetString(key, v, true);
        }
      },
      value);
  std::string text = Shown(key, value);
  // After an important set the content is still dirty if the write failed or a batch is open. The
  // value is in memory either way, so the result stays true.
  if (store.HasUnsavedChanges()) return {true, text + " (not on disk yet; see the log)"};
  return {true, text};
}

}  // namespace

void RegisterPrefsCommands(Engine& engine) {
  engine.GetConsole().Register(
      "pref",
      {{"ACTION", ArgKind::String},
       {"KEY", ArgKind::String},
       {"TYPE", ArgKind::String, true},
       {"VALUE", ArgKind::Rest, true}},
      "reads (get KEY) or writes (set KEY TYPE VALUE, TYPE bool|int|float|string) the saved preferences",
      [&engine](const ConsoleArgs& args) -> ConsoleResult {
        PrefsStore* store = engine.Service<PrefsStore>();
        if (!store) return {false, "no preference store in this run"};
        const std::string& action = args.Str(0);
        if (action == "get") return Get(*store, args);
        if (action == "set") return Set(*store, args);
        return {false, "unknown pref action '" + action + "'; " + kUsage};
      });
}

}  // namespace rb
