// ContentContext: what the scene builders need from outside a scene: the assets folder and the content
// data read from it. One per Engine, kept among its services; GameApp installs it before the first scene
// loads. Tests and tools may add to the level scenes through `levelSceneHooks`.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "content/ContentData.h"

namespace rb {

class Engine;
class Scene;
struct LevelSceneParts;

class ContentContext {
 public:
  using LevelSceneHook = std::function<void(Scene& scene, LevelSceneParts& parts)>;

  std::filesystem::path assets;  // the assets folder (anim/, locale/, levels/ ...)
  ContentData data;
  // Run at the end of every level scene's build, in the order added.
  std::vector<LevelSceneHook> levelSceneHooks;

  // The engine's context, or null when none was installed.
  static ContentContext* Find(Engine& engine);
  // Reads the content data under `assets` and provides the context. False with `error` naming the file
  // and the field when a data file is bad; nothing is provided then.
  static bool Install(Engine& engine, const std::filesystem::path& assets, std::string& error);
};

}  // namespace rb
