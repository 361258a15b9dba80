/*
 * Converts typed preference values to JSON and back, and reads or writes the whole document built
 * from them. Parsing goes from the raw text to the version, then the top-level members, then each
 * typed value, and stops at the first problem. Serializing builds the same shape from the map,
 * using the same type names as tags. No state is kept between calls; the readers report a failure
 * through their result and a sentence saying what was wrong.
 */
#include "platform/PrefsDocument.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/core/DataFile.h"

namespace rb {

namespace {

using nlohmann::json;

// The smallest double that rounds to float infinity: half an ulp above the largest float.
constexpr double kFloatOverflow = 0x1.ffffffp+127;

// With == on floats, -0 would equal 0 and a NaN would never equal itself, so a stored NaN would
// look changed on each set.
bool SameFloatBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// The double to put in the JSON for `f`: the one the shortest decimal for `f` denotes, so the file
// reads "0.1" rather than "0.10000000149011612". Reading parses to a double and rounds to float; if
// that ever failed to give `f` back we fall back to the exact double of `f`, which always does.
double FloatAsJsonDouble(float f) {
  char buffer[64];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, f);
  double shortest = 0;
  auto read = std::from_chars(buffer, written.ptr, shortest);
  if (written.ec == std::errc() && read.ec == std::errc() && SameFloatBits(static_cast<float>(shortest), f)) {
    return shortest;
  }
  return static_cast<double>(f);
}

bool FloatFromJson(const json& value, float& out, std::string& problem) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    if (text == "nan") {
      out = std::numeric_limits<float>::quiet_NaN();
    } else if (text == "inf") {
      out = std::numeric_limits<float>::infinity();
    } else if (text == "-inf") {
      out = -std::numeric_limits<float>::infinity();
    } else {
      problem = "a float must be a number, \"nan\", \"inf\" or \"-inf\", not the string \"" + text + "\"";
      return false;
    }
    return true;
  }
  if (!value.is_number()) {
    problem = "a float must be a number, not " + std::string(value.type_name());
    return false;
  }
  double number = value.get<double>();
  // The limit is tested on the double, before narrowing. The largest float is written as
  // 3.4028235e+38, which as a double lies slightly above that float but still rounds to it; a
  // bound at the largest float itself would refuse a value this code wrote. 3.5e38 is refused.
  if (!std::isfinite(number) || std::fabs(number) >= kFloatOverflow) {
    problem = value.dump() + " is outside the 32-bit float range";
    return false;
  }
  out = static_cast<float>(number);
  return true;
}

bool IntFromJson(const json& value, std::int32_t& out, std::string& problem) {
  bool inRange = false;
  // Unsigned numbers need their own branch, and it must come first because is_number_integer is
  // true for them too. Read as int64, 18446744073709551615 would turn into -1 and pass the range
  // check.
  if (value.is_number_unsigned()) {
    inRange = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  } else if (value.is_number_integer()) {
    auto number = value.get<std::int64_t>();
    inRange = number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max();
  } else {
    // A number written as 200.0 is a JSON float and ends up here, although its value is whole.
    problem = "an int must be a whole JSON number, not " +
              std::string(value.is_number() ? "the fraction " + value.dump() : value.type_name());
    return false;
  }
  if (!inRange) {
    problem = value.dump() + " is outside the 32-bit integer range";
    return false;
  }
  out = static_cast<std::int32_t>(value.get<std::int64_t>());
  return true;
}

}  // namespace

const char* PrefsValueTypeName(const PrefsValue& value) {
  // The cases follow the order of the alternatives in PrefsValue. Reordering the variant without
  // changing them would write wrong type tags into files.
  switch (value.index()) {
    case 0:
      return "bool";
    case 1:
      return "int";
    case 2:
      return "float";
    default:
      return "string";
  }
}

bool SamePrefsValue(const PrefsValue& a, const PrefsValue& b) {
  if (a.index() != b.index()) return false;
  // Only floats need the bit comparison; for the other types the variant's own == already gives
  // the right answer.
  if (const float* fa = std::get_if<float>(&a)) return SameFloatBits(*fa, std::get<float>(b));
  return a == b;
}

json PrefsValueToJson(const PrefsValue& value) {
  return std::visit(
      [](const auto& v) -> json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, float>) {
          if (std::isnan(v)) return "nan";
          if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
          return FloatAsJsonDouble(v);
        } else {
          return v;
        }
      },
      value);
}

json TypedPrefsValueToJson(const PrefsValue& value) {
  json typed = json::object();
  typed[PrefsValueTypeName(value)] = PrefsValueToJson(value);
  return typed;
}

bool TypedPrefsValueFromJson(const json& typed, PrefsValue& out, std::string& problem) {
  // Requiring exactly one member is what allows begin() to be dereferenced below, and it leaves no
  // doubt about which tag counts.
  if (!typed.is_object() || typed.size() != 1) {
    problem = "expected an object with exactly one of \"bool\", \"int\", \"float\" or \"string\", found " +
              (typed.is_object() ? std::to_string(typed.size()) + " members" : std::string(typed.type_name()));
    return false;
  }
  const std::string& tag = typed.begin().key();
  const json& value = typed.begin().value();
  if (tag == "bool") {
    if (!value.is_boolean()) {
      problem = "a bool must be true or false, not " + std::string(value.type_name());
      return false;
    }
    out = value.get<bool>();
    return true;
  }
  if (tag == "int") {
    std::int32_t number = 0;
    // The number is read into a local first, so `out` keeps its old value when the check fails.
    if (!IntFromJson(value, number, problem)) return false;
    out = number;
    return true;
  }
  if (tag == "float") {
    float number = 0;
    if (!FloatFromJson(value, number, problem)) return false;
    out = number;
    return true;
  }
  if (tag == "string") {
    if (!value.is_string()) {
      problem = "a string must be a JSON string, not " + std::string(value.type_name());
      return false;
    }
    const auto& text = value.get_ref<const std::string&>();
    if (!IsValidUtf8(text)) {
      problem = "the string is not valid UTF-8";
      return false;
    }
    out = text;
    return true;
  }
  problem = "unknown value type \"" + tag + "\" (expected \"bool\", \"int\", \"float\" or \"string\")";
  return false;
}

// Works one sequence at a time: the lead byte gives the length and the top bits, and each
// continuation byte adds six more. E2 82 AC starts with 2, becomes 0x82, then 0x20AC. Empty text
// is valid.
bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++i;
      continue;
    }
    int length = 0;
    std::uint32_t code = 0;
    if ((byte & 0xE0) == 0xC0) {
      length = 2;
      code = byte & 0x1Fu;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3;
      code = byte & 0x0Fu;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4;
      code = byte & 0x07u;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read. The
    // subtraction cannot wrap, because i is below n here.
    if (n - i < static_cast<std::size_t>(length)) return false;
    for (int k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Indexed by sequence length, which is 2 to 4 here, so the first two entries are fillers. C0
    // AF decodes to 0x2F, below the 0x80 that a two-byte sequence must reach, and is refused as
    // overlong.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

PrefsParseResult ParsePrefsDocument(std::string_view text) {
  // The status starts as Corrupt, so the early returns below only have to fill in the error.
  PrefsParseResult result;
  json document;
  JsonParseError error;
  if (!ParseJson(text, document, error)) {
    result.error = fmt::format("not valid JSON at line {}, column {}: {}", error.line, error.column, error.message);
    return result;
  }
  if (!document.is_object()) {
    result.error = "the document is a JSON " + std::string(document.type_name()) + ", expected an object";
    return result;
  }

  // The version is judged before the other members. A newer file may have members unknown here,
  // and checking those first would report it as corrupt, which makes the store move it aside
  // instead of leaving it in place.
  auto format = document.find("format");
  if (format == document.end()) {
    result.error = "\"format\" is missing";
    return result;
  }
  if (!format->is_number_integer()) {
    result.error = "\"format\" must be a whole number, found " + JsonExcerpt(*format);
    return result;
  }
  // Versions beyond int are still "newer"; clamp them for the message.
  std::int64_t version = format->is_number_unsigned()
                             ? static_cast<std::int64_t>(std::min<std::uint64_t>(format->get<std::uint64_t>(),
                                                                                 std::numeric_limits<int>::max()))
                             : format->get<std::int64_t>();
  if (version < 1) {
    result.error = "\"format\" " + JsonExcerpt(*format) + " is not a valid version";
    return result;
  }
  result.format = static_cast<int>(std::min<std::int64_t>(version, std::numeric_limits<int>::max()));
  if (version > kPrefsFormat) {
    result.status = PrefsParseStatus::NewerFormat;
    return result;
  }

  // Serializing writes only these two members, so an extra one accepted here would disappear at
  // the next write.
  for (const auto& [key, value] : document.items()) {
    if (key != "format" && key != "values") {
      result.error = "unexpected top-level member \"" + key + "\"";
      return result;
    }
  }
  auto values = document.find("values");
  if (values == document.end()) {
    result.error = "\"values\" is missing";
    return result;
  }
  if (!values->is_object()) {
    result.error = "\"values\" must be an object, found " + std::string(values->type_name());
    return result;
  }
  for (const auto& [key, typed] : values->items()) {
    PrefsValue value;
    std::string problem;
    if (!TypedPrefsValueFromJson(typed, value, problem)) {
      result.error = "value \"" + ShownText(key) + "\": " + problem;
      // Entries read before the bad one are dropped, so a corrupt result never carries part of the
      // content.
      result.values.clear();
      return result;
    }
    result.values.emplace(key, std::move(value));
  }
  result.status = PrefsParseStatus::Ok;
  return result;
}

std::string SerializePrefsDocument(const PrefsValues& values) {
  // Starting from an explicit object makes an empty store write {}. A default json would be
  // written as null, which the parser refuses for "values".
  json content = json::object();
  for (const auto& [key, value] : values) content[key] = TypedPrefsValueToJson(value);
  json document = json::object();
  document["format"] = kPrefsFormat;
  document["values"] = std::move(content);
  return document.dump(2) + "\n";
}

}  // namespace rb
