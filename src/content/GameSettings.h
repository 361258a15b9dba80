// GameSettings: the settings as the running game sees them. One way in for every change (the Options
// screen, the console's `settings set`, scenarios), and an applier that puts each setting into the engine
// at start and again at every change: the mixer's groups, the input's inversion and dead zone, the
// window, the frame cap, the quality level and render scale, the UI scale and the field of view.
//
// "mouseSensitivity" is the camera's sensitivity and lives where the pause slider keeps it (the saved key
// "CameraSensivity"); every other key lives in settings.json.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace rb {

class Engine;

inline constexpr std::string_view kMouseSensitivityKey = "mouseSensitivity";

// Every key the Options screen and the console know, settings.json's and "mouseSensitivity".
bool IsGameSetting(std::string_view key);
// False with `error` naming the key and what it takes; nothing changes then.
bool ChangeSetting(Engine& engine, std::string_view key, const nlohmann::json& value, std::string& error);
// The value as the console prints it; nullopt for an unknown key.
std::optional<std::string> SettingText(Engine& engine, std::string_view key);
float MouseSensitivity(Engine& engine);

// Applies every setting now and follows the changes (an engine module; needs the SettingsStore).
void InstallSettingsApplier(Engine& engine);
// `settings` (every key), `settings get KEY`, `settings set KEY VALUE`.
void RegisterSettingsCommands(Engine& engine);

}  // namespace rb
