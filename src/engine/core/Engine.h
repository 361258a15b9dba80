// Engine: owns the clocks, the log, the random generator, the console, the scenes, the services and the
// modules, and runs one frame in a fixed order (see RunFrame).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/EngineModule.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Services.h"
#include "engine/core/Time.h"
#include "engine/core/Trace.h"

namespace rb {

class Scene;

struct EngineConfig {
  std::uint64_t seed = 1;
  double fixedFrameTime = 1.0 / 60.0;  // headless runs use it for both clocks
  bool logToStderr = true;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Log& GetLog() { return log; }
  Time& GetTime() { return time; }
  const Time& GetTime() const { return time; }
  Random& GetRandom() { return random; }
  Console& GetConsole() { return console; }
  SceneManager& Scenes() { return scenes; }
  Scene* CurrentScene() const { return scenes.Current(); }
  Trace& GetTrace() { return trace; }
  Services& GetServices() { return services; }
  const EngineConfig& Config() const { return config; }

  template <typename T>
  T* Service() const {
    return services.Find<T>();
  }
  // A module runs its hooks each frame and is also found as a service.
  // `first` puts it ahead of the others (the window polls events before input reads them).
  template <typename T>
  T& AddModule(std::shared_ptr<T> module, bool first = false) {
    services.Provide<T>(module);
    if (first)
      modules.insert(modules.begin(), module);
    else
      modules.push_back(module);
    return *module;
  }

  // One frame, in this order: modules' BeginFrame (input) → scene systems' BeginFrame (UI events) →
  // pending OnFirstFrames → the physics steps owed (each: OnPhysicsStep, world step, contacts) →
  // OnFrame → due sequences → animation → OnAfterFrame → render → delayed destroys → scene load.
  void RunFrame(double realDelta);
  void RunFrames(int count);            // at the fixed frame time
  void RunSeconds(double gameSeconds);  // fixed frames until that much game time has passed

  void Quit() { quitRequested = true; }
  bool QuitRequested() const { return quitRequested; }
  void ClearQuit() { quitRequested = false; }

  // The physics steps the last frame ran (tests and the frame statistics).
  int LastPhysicsSteps() const { return lastSteps; }

 private:
  void RegisterBuiltinCommands();

  EngineConfig config;
  Log log;
  Time time;
  Random random;
  Trace trace;
  Console console;
  Services services;
  std::vector<std::shared_ptr<EngineModule>> modules;
  SceneManager scenes;  // after the services: scenes go first on shutdown
  bool quitRequested = false;
  int lastSteps = 0;
  int traceSink = 0;
};

}  // namespace rb
