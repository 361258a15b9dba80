#include "platform/Settings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/DataFile.h"
#include "engine/core/Log.h"

namespace rb {

namespace {

using nlohmann::json;

// Reads one settings entry into its field, or says why it keeps the default.
class Reader {
 public:
  Reader(Log& l, const std::filesystem::path& f) : log(l), file(f.string()) {}

  void Bool(const json& value, const std::string& key, bool& field) {
    if (value.is_boolean()) {
      field = value.get<bool>();
    } else {
      WrongType(key, "true or false", value, field ? "true" : "false");
    }
  }

  void String(const json& value, const std::string& key, std::string& field) {
    if (value.is_string()) {
      field = value.get<std::string>();
    } else {
      WrongType(key, "a string", value, "\"" + field + "\"");
    }
  }

  void Quality(const json& value, const std::string& key, int& field) {
    if (!value.is_number_integer()) {
      WrongType(key, "a whole number", value, std::to_string(field));
      return;
    }
    bool inRange =
        value.is_number_unsigned()
            ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
            : value.get<std::int64_t>() >= -1 && value.get<std::int64_t>() <= std::numeric_limits<int>::max();
    if (!inRange) {
      log.Warningf("Settings file '{}': \"{}\" is {}, expected a quality level from 0 (or -1 for automatic); using {}",
                   file, key, JsonExcerpt(value), field);
      return;
    }
    field = static_cast<int>(value.get<std::int64_t>());
  }

  void Seconds(const json& value, const std::string& key, double& field) {
    if (!value.is_number()) {
      WrongType(key, "a number of seconds", value, fmt::format("{}", field));
      return;
    }
    double seconds = value.get<double>();
    if (!(seconds >= 0.0) || !std::isfinite(seconds)) {
      log.Warningf("Settings file '{}': \"{}\" is {}, expected 0 or more seconds; using {}", file, key, value.dump(),
                   field);
      return;
    }
    field = seconds;
  }

  void Ads(const json& value, const std::string& key, std::string& field) {
    if (!value.is_string()) {
      WrongType(key, "a string", value, "\"" + field + "\"");
      return;
    }
    const auto& policy = value.get_ref<const std::string&>();
    if (!IsAdsPolicy(policy)) {
      log.Warningf("Settings file '{}': \"{}\" is \"{}\", expected one of fill, fail, close, instant; using \"{}\"",
                   file, key, policy, field);
      return;
    }
    field = policy;
  }

  void Unknown(const std::string& key) { log.Warningf("Settings file '{}': unknown key \"{}\" ignored", file, key); }

  void WrongType(const std::string& key, std::string_view expected, const json& value, const std::string& fallback) {
    log.Warningf("Settings file '{}': \"{}\" should be {}, not {}; using the default {}", file, key, expected,
                 value.type_name(), fallback);
  }

 private:
  Log& log;
  std::string file;
};

}  // namespace

bool IsAdsPolicy(std::string_view policy) {
  return std::find(kAdsPolicies.begin(), kAdsPolicies.end(), policy) != kAdsPolicies.end();
}

std::filesystem::path Settings::DefaultPath(const EnvLookup& env) {
  auto dir = DefaultConfigDir(env);
  return dir.empty() ? std::filesystem::path() : dir / "settings.json";
}

Settings Settings::Load(Log& log, const std::filesystem::path& file) {
  // Opened without blocking and read only when it is a regular file of sane size: a FIFO or a link
  // to a device must not hang or swamp the start, it only costs the settings.
  DataFileRead read = ReadDataFile(file, kMaxFileBytes);
  if (read.status == DataFileRead::Status::Missing) return {};
  if (!read.Ok()) {
    log.Errorf("Settings file '{}' could not be read ({}); using default settings", file.string(), read.problem);
    return {};
  }
  return Parse(log, read.text, file);
}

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

  Reader read(log, file);
  for (const auto& [key, value] : document.items()) {
    if (key == "touch") {
      read.Bool(value, key, settings.touch);
    } else if (key == "ads") {
      read.Ads(value, key, settings.ads);
    } else if (key == "language") {
      read.String(value, key, settings.language);
    } else if (key == "quality") {
      read.Quality(value, key, settings.quality);
    } else if (key == "projectUrl") {
      read.String(value, key, settings.projectUrl);
    } else if (key == "cameraShake") {
      read.Bool(value, key, settings.cameraShake);
    } else if (key == "interstitialCooldown") {
      read.Seconds(value, key, settings.interstitialCooldown);
    } else if (key == "analytics") {
      if (!value.is_object()) {
        read.WrongType(key, "an object", value, "(no analytics ids)");
        continue;
      }
      for (const auto& [name, entry] : value.items()) {
        std::string path = "analytics." + name;
        if (name == "projectId") {
          read.String(entry, path, settings.analytics.projectId);
        } else if (name == "environmentId") {
          read.String(entry, path, settings.analytics.environmentId);
        } else if (name == "apiKey") {
          read.String(entry, path, settings.analytics.apiKey);
        } else {
          read.Unknown(path);
        }
      }
    } else {
      read.Unknown(key);
    }
  }
  return settings;
}

}  // namespace rb
