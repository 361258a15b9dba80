#include "content/GameScenes.h"

#include "content/ContentContext.h"
#include "content/LevelScene.h"
#include "content/MenuScene.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace rb {

void RegisterGameScenes(Engine& engine) {
  engine.Scenes().Register(kMenuScene, [](Scene& scene) {
    // The skin shop offers the skins the levels have templates for, under the same ids.
    MenuSceneOptions options;
    if (ContentContext* context = ContentContext::Find(scene.GetEngine())) {
      options.skins.clear();
      for (const SkinSpec& skin : context->data.skins) options.skins.push_back({skin.id, skin.look.shirt});
    }
    BuildMenuScene(scene, options);
  });
  for (const char* name : kLevelScenes) engine.Scenes().Register(name, [](Scene& scene) { BuildLevelScene(scene); });
}

}  // namespace rb
