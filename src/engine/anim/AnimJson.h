// AnimJson: strict field access for the animation files, so every complaint says where it is.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace rb {

class AnimJson {
 public:
  // `where` is the prefix of every message: "Walk.json: bone 'Chest' key 2".
  explicit AnimJson(std::string where) : where(std::move(where)) {}

  AnimJson At(std::string_view more) const { return AnimJson(where + " " + std::string(more)); }
  const std::string& Where() const { return where; }
  [[noreturn]] void Fail(std::string_view what) const;

  // Parses a whole file's text; syntax errors name the line and column.
  nlohmann::json Parse(std::string_view text) const;
  // A clip or controller file's text, read safely (a regular file under the size cap); throws
  // AnimationLoadError naming the file otherwise.
  static std::string ReadFile(const std::filesystem::path& file);

  void ExpectObject(const nlohmann::json& j, std::initializer_list<std::string_view> allowed) const;
  const nlohmann::json& Required(const nlohmann::json& obj, std::string_view key) const;
  double Number(const nlohmann::json& obj, std::string_view key) const;
  double Number(const nlohmann::json& obj, std::string_view key, double fallback) const;
  double NumberValue(const nlohmann::json& value, std::string_view what) const;
  bool Bool(const nlohmann::json& obj, std::string_view key, bool fallback) const;
  std::string String(const nlohmann::json& obj, std::string_view key) const;
  std::string StringValue(const nlohmann::json& value, std::string_view what) const;

 private:
  std::string where;
};

}  // namespace rb
