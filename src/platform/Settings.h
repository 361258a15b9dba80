// Settings: the player's settings file, settings.json in the config folder. Every field has a
// default; a missing file means all defaults, and a bad entry costs only that entry.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/DataPaths.h"

namespace rb {

class Log;

// How the desktop stand-in for advertisements behaves.
inline constexpr std::array<std::string_view, 4> kAdsPolicies{"fill", "fail", "close", "instant"};
bool IsAdsPolicy(std::string_view policy);

// Analytics ids and keys: none are built into the game.
struct AnalyticsSettings {
  std::string projectId;
  std::string environmentId;
  std::string apiKey;
};

struct Settings {
  // A settings file is a few hundred bytes; anything past this is not one.
  static constexpr std::size_t kMaxFileBytes = 1024u * 1024u;

  bool touch = false;           // play with the touch controls (is-mobile)
  std::string ads = "fill";     // one of kAdsPolicies
  std::string language;         // overrides the system language; "" follows the system
  AnalyticsSettings analytics;  // empty: analytics runs unconfigured
  int quality = -1;             // graphics quality level; -1 lets the renderer choose
  std::string projectUrl;       // the settings' link button; "" hides it
  bool cameraShake = true;
  // Seconds after a shown interstitial during which another is not shown (a network's frequency cap);
  // 0 turns the cap off.
  double interstitialCooldown = 90.0;

  // $XDG_CONFIG_HOME/ragbrawl/settings.json, else ~/.config/ragbrawl/settings.json.
  static std::filesystem::path DefaultPath(const EnvLookup& env);

  // A missing file gives the defaults silently. Unknown keys are warned about one by one, a value
  // of the wrong type or out of range falls back to its default with a warning, and a file that is
  // not JSON gives every default with an error naming the file and the position.
  static Settings Load(Log& log, const std::filesystem::path& file);
  // The same for text already read; `file` only names it in messages.
  static Settings Parse(Log& log, std::string_view text, const std::filesystem::path& file);
};

}  // namespace rb
