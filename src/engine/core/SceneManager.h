// SceneManager: scene names mapped to builder functions; loads happen at the end of the frame.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rb {

class Scene;
class Engine;

class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;
  explicit SceneManager(Engine& engine);
  ~SceneManager();

  void Register(std::string name, Builder builder);
  bool Has(const std::string& name) const { return builders.count(name) != 0; }
  std::vector<std::string> Names() const;

  // Requests a load at the end of the frame; an unknown name logs an error and changes nothing.
  bool Load(const std::string& name);
  // Loads at once (start-up and tests, outside a frame).
  bool LoadNow(const std::string& name);
  bool HasPending() const { return pending.has_value(); }
  void CancelPending() { pending.reset(); }  // a replay's last frame asks for a load nobody wants
  void PerformPending();                     // the engine's end of frame

  Scene* Current() const { return current.get(); }
  void Unload();

  // Called after every load with the new scene (services that live per scene attach here).
  void OnLoaded(std::function<void(Scene&)> callback) { loadedCallbacks.push_back(std::move(callback)); }
  // Called with the old scene just before it is unloaded (a load, or Unload), while it is still whole.
  void OnUnloading(std::function<void(Scene&)> callback) { unloadingCallbacks.push_back(std::move(callback)); }

 private:
  Engine& engine;
  std::map<std::string, Builder> builders;
  std::unique_ptr<Scene> current;
  std::optional<std::string> pending;
  std::vector<std::function<void(Scene&)>> loadedCallbacks;
  std::vector<std::function<void(Scene&)>> unloadingCallbacks;
};

}  // namespace rb
