// The animation console commands ("anim NAME"); the game registers them once at start-up.
#pragma once

namespace rb {

class Engine;

void RegisterAnimCommands(Engine& engine);

}  // namespace rb
