// The match's console commands: `damage TARGET AMOUNT`.
#pragma once

namespace rb {

class Engine;

// Registers the commands on the engine's console; called once at start-up.
void RegisterMatchCommands(Engine& engine);

}  // namespace rb
