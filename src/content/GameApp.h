// GameApp: builds an Engine with the game's services and scenes, then runs what the command line asked.
#pragma once

#include "content/LaunchOptions.h"

namespace rb {

// The process exit code: 0 fine, 1 a failed run (an expect, a busy data folder), 2 bad input.
int RunGame(const LaunchOptions& options);

}  // namespace rb
