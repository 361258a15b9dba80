// The game's scenes: "Menu" and the four level scenes, registered by name.
#pragma once

namespace rb {

class Engine;

inline constexpr const char* kMenuScene = "Menu";
inline constexpr const char* kLevelScenes[] = {"Game", "Game 2", "Game 3", "Game 4"};

void RegisterGameScenes(Engine& engine);

}  // namespace rb
