// Settings: the player's settings file, settings.json in the config folder. Every field has a
// default; a missing file means all defaults, and a bad entry costs only that entry. Keys this build
// does not know are kept as they are and written back, so an older build never erases a newer one's.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/DataPaths.h"

namespace rb {

class Log;

// How the desktop stand-in for advertisements behaves.
inline constexpr std::array<std::string_view, 4> kAdsPolicies{"fill", "fail", "close", "instant"};
bool IsAdsPolicy(std::string_view policy);

// The frame-rate caps offered; 0 is none.
inline constexpr std::array<int, 5> kFpsCaps{30, 60, 120, 144, 0};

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
  bool cameraShake = true;      // the camera shakes on heavy blows
  bool damageNumbers = false;   // numbers float over a struck fighter

  float masterVolume = 1.0f;   // 0..1, every sound
  float musicVolume = 0.6f;    // 0..1, the music group
  float effectsVolume = 1.0f;  // 0..1, everything but the music
  bool invertX = false;        // mouse and right stick
  bool invertY = false;
  float padDeadZone = 0.15f;  // 0..0.9 of a stick's travel

  bool fullscreen = false;
  int windowWidth = 1280;  // "windowSize": "1280x720"
  int windowHeight = 720;
  bool vsync = true;
  int fpsCap = 60;           // one of kFpsCaps
  float renderScale = 0.0f;  // 0.5..1 of the window's pixels; 0 follows the quality level
  float fov = 55.0f;         // vertical field of view, 50..100 degrees
  float uiScale = 1.0f;      // 0.8..1.5, the whole UI
  bool colourblind = false;  // a palette that rests on neither red/green nor gold/grey

  nlohmann::json bindings = nlohmann::json::object();  // action -> keys; empty keeps the defaults

  // The file as it was read, unknown keys and all; Save writes the known keys into it.
  nlohmann::json document = nlohmann::json::object();

  static constexpr float kMinFov = 50.0f, kMaxFov = 100.0f;
  static constexpr float kMinUiScale = 0.8f, kMaxUiScale = 1.5f;
  static constexpr float kMinRenderScale = 0.5f, kMaxRenderScale = 1.0f;
  static constexpr float kMaxPadDeadZone = 0.9f;
  static constexpr int kMinWindowSide = 240, kMaxWindowSide = 16384;
  // Seconds after a shown interstitial during which another is not shown (a network's frequency cap);
  // 0 turns the cap off.
  double interstitialCooldown = 90.0;

  // $XDG_CONFIG_HOME/ragbrawl/settings.json, else ~/.config/ragbrawl/settings.json.
  static std::filesystem::path DefaultPath(const EnvLookup& env);

  // A missing file gives the defaults silently. Unknown keys are kept with a warning each, a value
  // of the wrong type or out of range falls back to its default with a warning, and a file that is
  // not JSON gives every default with an error naming the file and the position.
  static Settings Load(Log& log, const std::filesystem::path& file);
  // The same for text already read; `file` only names it in messages.
  static Settings Parse(Log& log, std::string_view text, const std::filesystem::path& file);

  // Every key this build reads, in the file's order.
  static const std::vector<std::string_view>& Keys();
  static bool IsKey(std::string_view key);

  // Sets one key from a JSON value, checked as the file is. False with `error` saying what was expected;
  // nothing changes then.
  bool Set(std::string_view key, const nlohmann::json& value, std::string& error);
  // A key's value as the file holds it; null for an unknown key.
  nlohmann::json Get(std::string_view key) const;
  // A key's value as the console shows it: 0.6, true, 1280x720, a bare string.
  std::string Text(std::string_view key) const;
  // The whole file to write: `document` with every known key that it held or that differs from its default.
  nlohmann::json ToJson() const;
};

// Reads a console word as a value for `key`: numbers and true/false as JSON, anything else as a string.
nlohmann::json ParseSettingText(std::string_view text);

}  // namespace rb
