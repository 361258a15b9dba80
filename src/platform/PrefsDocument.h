// PrefsDocument: the preference store's typed values and the JSON document they are kept in.
//
// The file is {"format": 1, "values": {"money": {"int": 200}, "sound": {"bool": true}, ...}}.
// The typed-value shape {"bool"|"int"|"float"|"string": v} is shared with scenario presets and
// trace snapshots. Nothing here logs or touches the disk, so the parser can be fuzzed on its own.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

namespace rb {

// One stored value. Integers are 32-bit signed, floats 32-bit, strings valid UTF-8 of any length.
using PrefsValue = std::variant<bool, std::int32_t, float, std::string>;

// The whole content of a store, sorted by key so the file is stable from one write to the next.
using PrefsValues = std::map<std::string, PrefsValue, std::less<>>;

// Version written into every file; a file with a larger one comes from a newer game.
inline constexpr int kPrefsFormat = 1;

const char* PrefsValueTypeName(const PrefsValue& value);  // "bool", "int", "float" or "string"

// Same type and the same bits: -0 differs from 0, and a NaN equals a NaN with the same payload.
// This is what decides whether a set changes the store.
bool SamePrefsValue(const PrefsValue& a, const PrefsValue& b);

// The bare value as JSON, as the trace records it: true, 200, 0.5, "text".
// Floats are written with the fewest digits that read back to the same float. JSON has no
// NaN or infinity, so those three floats are written as the strings "nan", "inf" and "-inf"
// (a NaN's payload is not kept).
nlohmann::json PrefsValueToJson(const PrefsValue& value);

// The typed value, as files, presets and snapshots hold it: {"int": 200}.
nlohmann::json TypedPrefsValueToJson(const PrefsValue& value);

// Reads {"bool"|"int"|"float"|"string": v}. On failure returns false and says why in `problem`
// (without the key: the caller knows it). A float may be written as any JSON number within the
// float range, or as "nan", "inf", "-inf"; an int must be a JSON integer within 32 bits.
bool TypedPrefsValueFromJson(const nlohmann::json& json, PrefsValue& out, std::string& problem);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

enum class PrefsParseStatus {
  Ok,           // `values` holds the content
  Corrupt,      // not JSON, a wrong shape or a value out of range; `error` says which
  NewerFormat,  // written by a newer game; `format` holds its version, `values` is empty
};

struct PrefsParseResult {
  PrefsParseStatus status = PrefsParseStatus::Corrupt;
  PrefsValues values;
  int format = 0;
  std::string error;
};

// Parses a whole file's bytes. Never throws; any byte sequence gives one of the three results.
PrefsParseResult ParsePrefsDocument(std::string_view text);

// The file's text for `values`. Keys and strings must be valid UTF-8 (the store checks on set);
// throws nlohmann::json::type_error otherwise.
std::string SerializePrefsDocument(const PrefsValues& values);

}  // namespace rb
