// LevelScene: builds one level scene: its arena, the HUD, the match manager with the player skins and the
// line-ups for every player level, the level-up manager, the orbit camera and the music object. The
// content comes from the engine's ContentContext; without one the scene is an empty stage with a camera.
#pragma once

#include <string_view>

#include "content/Arenas.h"
#include "content/LevelHud.h"
#include "engine/core/Ref.h"

namespace rb {

class GameManager;
class LevelUpManager;
class RagdollThirdPersonCamera;
class Scene;
class SceneObject;

struct LevelSceneParts {
  ArenaLayout arena;
  LevelHud hud;
  Ref<GameManager> manager;     // on "GameManager"
  Ref<LevelUpManager> levelUp;  // on "LevelUpManager"
  Ref<SceneObject> camera;      // "Main Camera"
  Ref<RagdollThirdPersonCamera> orbit;
  Ref<SceneObject> music;  // "Music": switched on when the match starts
};

void BuildLevelScene(Scene& scene);

}  // namespace rb
