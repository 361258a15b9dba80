// LevelMenus: what the menus add to a level scene: the pause button and the pause menu (resume, restart,
// menu, camera sensitivity, graphics, sound), the win and lose panels' buttons, the transitions they
// call, the sound setting, the music and the advertisement overlay.
//
// Call it from a level's scene builder after the match manager, its panels and the camera exist; what
// it cannot find it leaves alone, and the result lets the builder wire the rest itself.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace rb {

class AudioControl;
class LoadLevel;
class MusicManager;
class PauseGame;
class Scene;
class SceneObject;
class Slider;

struct LevelMenuOptions {
  // The scene "NextLevelButton" loads; empty picks the level after this one. The button hides when
  // that level is still locked in the menu.
  std::string nextLevel;
  // The music; empty takes the sound bank's music_1, music_2, ...
  std::vector<ClipRef> musicTracks;
};

struct LevelMenus {
  SceneObject* pauseMenu = nullptr;
  PauseGame* pause = nullptr;
  LoadLevel* loadLevel = nullptr;
  AudioControl* audio = nullptr;
  SceneObject* music = nullptr;  // the match manager's musicManager: off until the countdown ends
  MusicManager* musicManager = nullptr;
  Slider* sensivitySlider = nullptr;  // the camera's sensivitySlider
};

// The level after `scene` ("Game" → "Game 2" ... "Game 4" → "Game"); "" for a scene that is no level.
std::string NextLevelScene(const std::string& scene);
// The menu's lock key of a level scene ("Game 3" → its lock's key); "" for "Game", which has no lock.
std::string LockKeyOfLevel(const std::string& scene);

LevelMenus AddLevelMenus(Scene& scene, const LevelMenuOptions& options = {});

}  // namespace rb
