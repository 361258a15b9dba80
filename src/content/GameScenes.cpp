#include "content/GameScenes.h"

#include "engine/app/Engine.h"
#include "engine/core/Scene.h"

namespace rb {

void RegisterGameScenes(Engine& engine) {
  // Scene content lands with the menu and match builders; until then each scene is an empty stage.
  engine.Scenes().Register(kMenuScene, [](Scene& scene) { scene.CreateObject("Main Camera").SetTag("MainCamera"); });
  for (const char* name : kLevelScenes)
    engine.Scenes().Register(name, [](Scene& scene) { scene.CreateObject("Main Camera").SetTag("MainCamera"); });
}

}  // namespace rb
