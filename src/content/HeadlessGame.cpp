/*
 * Builds the game's engine without a window by installing its parts in a fixed order: platform
 * services first, then input and audio, then the content, scenes and console commands.
 */
#include "content/HeadlessGame.h"

#include <memory>

#include "content/AutoplayBot.h"
#include "content/ContentContext.h"
#include "content/GameScenes.h"
#include "content/GameSettings.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "match/MatchCommands.h"

namespace rb {

bool InstallHeadlessGame(Engine& engine, const HeadlessGameOptions& options, std::string& error) {
  PlatformOptions platform = options.platform;
  platform.assets = options.assets;
  PlatformStartup started = InstallPlatformServices(engine, platform, options.settings);
  if (!started.ok) {
    error = started.error;
    return false;
  }
  engine.AddModule<Input>(std::make_shared<Input>());
  AudioDevice& audio = AudioDevice::Install(engine, AudioDeviceConfig{});
  if (options.soundBank) audio.LoadSoundBank(*options.soundBank);
  // A failure here returns with the services and modules installed above still in the engine.
  if (!ContentContext::Install(engine, options.assets, error)) return false;
  RegisterGameScenes(engine);
  RegisterMatchCommands(engine);
  RegisterAutoplayCommand(engine);
  // Comes after input and audio because it writes the settings into both as soon as it is
  // installed.
  InstallSettingsApplier(engine);
  RegisterSettingsCommands(engine);
  return true;
}

}  // namespace rb
