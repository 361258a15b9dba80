/*
 * Swaps one scene for another by name. Load only records the request, and PerformPending carries
 * it out: it unloads the old scene, then builds the new one and runs the loaded callbacks.
 */
#include "engine/core/SceneManager.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace rb {

SceneManager::SceneManager(Engine& e) : engine(e) {}

SceneManager::~SceneManager() = default;

void SceneManager::Register(std::string name, Builder builder) { builders[std::move(name)] = std::move(builder); }

std::vector<std::string> SceneManager::Names() const {
  std::vector<std::string> out;
  for (auto& [n, b] : builders) out.push_back(n);
  return out;
}

bool SceneManager::Load(const std::string& name) {
  if (!Has(name)) {
    engine.GetLog().Errorf("unknown scene \"{}\"; staying in \"{}\"", name, current ? current->Name() : "");
    return false;
  }
  // A second request before the load happens replaces the first.
  pending = name;
  return true;
}

bool SceneManager::LoadNow(const std::string& name) {
  if (!Load(name)) return false;
  PerformPending();
  return true;
}

void SceneManager::Unload() {
  // The callbacks run while current is still set, so Current() still returns the old scene to
  // them.
  if (current)
    for (auto& cb : unloadingCallbacks) cb(*current);
  current.reset();
}

void SceneManager::PerformPending() {
  if (!pending) return;
  std::string name = *pending;
  // Cleared first, so a Load made by a callback or builder stays pending for the next call.
  pending.reset();
  // The old scene goes first: nothing but the preference store outlives a scene.
  Unload();
  current = std::make_unique<Scene>(engine, name);
  engine.GetTrace().Record("scene.load", {{"name", name}});
  Scene& scene = *current;
  scene.BeginBuild();
  builders[name](scene);
  // Still inside the build, so the callbacks run before the OnCreate hooks that EndBuild releases.
  for (auto& cb : loadedCallbacks) cb(scene);
  scene.EndBuild();
}

}  // namespace rb
