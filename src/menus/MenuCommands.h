// The menus' console commands: `mixer [NAME]` shows an exposed parameter of the audio mixer (the sound
// setting's "MasterVolume" by default), so a script can check what the sound toggle did.
#pragma once

namespace rb {

class Engine;

// Registers the commands on the engine's console; called once at start-up.
void RegisterMenuCommands(Engine& engine);

}  // namespace rb
