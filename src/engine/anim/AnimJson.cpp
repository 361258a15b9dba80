/*
 * Reads fields out of parsed JSON and turns a mismatch into an exception that carries the place.
 * The getters build on each other: Number and String fetch through Required and check through
 * NumberValue and StringValue, and their failures end in Fail, which puts the place in front of
 * the message. ReadFile is static and throws by itself, since it has no place but the file's path.
 */
#include "engine/anim/AnimJson.h"

#include <fmt/format.h>
#include <cmath>

#include "engine/anim/AnimationLoadError.h"
#include "engine/core/DataFile.h"

namespace rb {

void AnimJson::Fail(std::string_view what) const { throw AnimationLoadError(where + ": " + std::string(what)); }

nlohmann::json AnimJson::Parse(std::string_view text) const {
  nlohmann::json out;
  JsonParseError error;
  if (!ParseJson(text, out, error))
    Fail(fmt::format("not valid JSON at line {}, column {}: {}", error.line, error.column, error.message));
  return out;
}

std::string AnimJson::ReadFile(const std::filesystem::path& file) {
  DataFileRead read = ReadDataFile(file);
  if (!read.Ok())
    throw AnimationLoadError(
        file.string() + ": cannot be read" +
        (read.status == DataFileRead::Status::Missing ? std::string() : " (" + read.problem + ")"));
  // A member of a local is not moved on return by itself; the move saves copying the whole text.
  return std::move(read.text);
}

// Unknown keys are refused, so a misspelt optional field is reported rather than silently replaced
// by its default.
void AnimJson::ExpectObject(const nlohmann::json& j, std::initializer_list<std::string_view> allowed) const {
  if (!j.is_object()) Fail("expected an object");
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (auto a : allowed) known = known || it.key() == a;
    if (!known) Fail(fmt::format("unknown field '{}'", ShownText(it.key())));
  }
}

// The reference points into obj, so obj must outlive it.
const nlohmann::json& AnimJson::Required(const nlohmann::json& obj, std::string_view key) const {
  auto it = obj.find(key);
  if (it == obj.end()) Fail(fmt::format("missing field '{}'", key));
  return *it;
}

double AnimJson::NumberValue(const nlohmann::json& value, std::string_view what) const {
  if (!value.is_number()) Fail(fmt::format("{} must be a number", what));
  double d = value.get<double>();
  // Later range checks such as t < 0 are false for NaN and would let it through, so it stops here.
  if (!std::isfinite(d)) Fail(fmt::format("{} must be finite", what));
  return d;
}

double AnimJson::Number(const nlohmann::json& obj, std::string_view key) const {
  return NumberValue(Required(obj, key), fmt::format("'{}'", key));
}

double AnimJson::Number(const nlohmann::json& obj, std::string_view key, double fallback) const {
  auto it = obj.find(key);
  // The fallback covers only an absent field; one that is present with the wrong type still fails.
  return it == obj.end() ? fallback : NumberValue(*it, fmt::format("'{}'", key));
}

bool AnimJson::Bool(const nlohmann::json& obj, std::string_view key, bool fallback) const {
  auto it = obj.find(key);
  if (it == obj.end()) return fallback;
  if (!it->is_boolean()) Fail(fmt::format("'{}' must be true or false", key));
  return it->get<bool>();
}

std::string AnimJson::StringValue(const nlohmann::json& value, std::string_view what) const {
  if (!value.is_string() || value.get_ref<const std::string&>().empty())
    Fail(fmt::format("{} must be a non-empty string", what));
  return value.get<std::string>();
}

std::string AnimJson::String(const nlohmann::json& obj, std::string_view key) const {
  return StringValue(Required(obj, key), fmt::format("'{}'", key));
}

}  // namespace rb
