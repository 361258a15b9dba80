// HeadlessGame: an Engine set up as the game is, without a window or a sound device: the platform
// services, the input module, the null audio device with the sound bank, the content and its scenes, and
// the match and autoplay console commands. Tests, benchmarks and tools build their worlds with it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/PlatformServices.h"
#include "platform/Settings.h"

namespace rb {

class Engine;

struct HeadlessGameOptions {
  std::filesystem::path assets;                    // the assets folder
  std::optional<std::filesystem::path> soundBank;  // the generated sound bank; none plays silent clips
  PlatformOptions platform;                        // its `assets` is filled in from above
  Settings settings;
};

// False with `error` set when a service or the content cannot be installed.
bool InstallHeadlessGame(Engine& engine, const HeadlessGameOptions& options, std::string& error);

}  // namespace rb
