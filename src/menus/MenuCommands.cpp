/*
 * Adds a console command that reads one mixer parameter and reports its value, or a failure that
 * names the unknown parameter.
 */
#include "menus/MenuCommands.h"

#include <fmt/format.h>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Engine.h"

namespace rb {

void RegisterMenuCommands(Engine& engine) {
  // The handler runs after this function has returned, so it keeps a pointer to the engine. The
  // engine must live as long as the command can be run.
  Engine* owner = &engine;
  engine.GetConsole().Register("mixer", {{"NAME", ArgKind::String, true}},
                               "shows a mixer volume parameter in dB (MasterVolume by default)",
                               [owner](const ConsoleArgs& args) {
                                 std::string name = args.Has(0) ? args.Str(0) : std::string(AudioMixer::kMasterVolume);
                                 float db = 0.0f;
                                 // The mixer is looked up at each run of the command, so the value
                                 // shown is the one in force then.
                                 if (!AudioDevice::Of(*owner).Mixer().GetFloat(name, db))
                                   return ConsoleResult{false, fmt::format("the mixer has no parameter \"{}\"", name)};
                                 return ConsoleResult{true, fmt::format("{} = {:g} dB", name, db)};
                               });
}

}  // namespace rb
