/*
 * Drives the game frame by frame and ties its parts together: log lines are copied into the trace,
 * and console commands act on the scenes, the clock and the quit flag. RunFrames and RunSeconds
 * both repeat RunFrame with the configured frame time and look at the quit flag between frames. A
 * command therefore never stops a frame halfway: quitting only sets the flag, and pending scene
 * work is performed after rendering.
 */
#include "engine/core/Engine.h"

#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"

namespace rb {

Engine::Engine(EngineConfig cfg) : config(cfg), random(cfg.seed), trace(time), scenes(*this) {
  log.SetStderrEnabled(cfg.logToStderr);
  traceSink = log.AddSink([this](LogLevel level, std::string_view text) {
    if (trace.Enabled()) trace.Record("log", {{"level", LogLevelName(level)}, {"text", std::string(text)}});
  });
  RegisterBuiltinCommands();
}

// Unloads before the sink is removed and while all members are still alive, so lines logged during
// unloading can still reach the trace.
Engine::~Engine() {
  scenes.Unload();
  log.RemoveSink(traceSink);
}

void Engine::RunFrame(double realDelta) {
  lastSteps = time.BeginFrame(realDelta);
  // Indexing with a fresh size each turn keeps the loop valid if a hook appends a module, which
  // then gets its turn in the same pass.
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->BeginFrame(*this);
  if (Scene* scene = scenes.Current()) {
    scene->BeginFrame();
    scene->RunFirstFrames();
    for (int s = 0; s < lastSteps; ++s) {
      time.BeginPhysicsStep();
      scene->RunPhysicsStep(Time::kFixedDelta);
      time.EndPhysicsStep();
    }
    scene->RunFrame();
    scene->ResumeSequences();
    scene->RunAnimation(time.FrameDeltaTime());
    scene->RunAfterFrame();
  }
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->Render(*this);
  if (Scene* scene = scenes.Current()) scene->EndFrame();
  scenes.PerformPending();
  for (std::size_t i = 0; i < modules.size(); ++i) modules[i]->EndFrame(*this);
}

void Engine::RunFrames(int count) {
  for (int i = 0; i < count && !quitRequested; ++i) RunFrame(config.fixedFrameTime);
}

void Engine::RunSeconds(double gameSeconds) {
  // The small slack absorbs rounding in the summed frame times, which could otherwise cost one
  // extra frame. For 2 game seconds the real-time limit below is 2 * 4 + 1 = 9 seconds.
  double end = time.GameTime() + gameSeconds - 1e-9;
  // A frozen clock would never get there: give up after the same span of real time.
  double realLimit = time.RealTime() + std::max(gameSeconds, 0.0) * 4 + 1.0;
  while (time.GameTime() < end && time.RealTime() < realLimit && !quitRequested) RunFrame(config.fixedFrameTime);
}

void Engine::RegisterBuiltinCommands() {
  console.Register("help", {}, "lists the commands", [this](const ConsoleArgs&) {
    return ConsoleResult{true, console.HelpText()};
  });
  console.Register("scene", {{"NAME", ArgKind::Rest}}, "loads a scene at the end of the frame",
                   [this](const ConsoleArgs& a) {
                     if (!scenes.Has(a.Str(0))) return ConsoleResult{false, "unknown scene '" + a.Str(0) + "'"};
                     scenes.Load(a.Str(0));
                     return ConsoleResult{true, "loading " + a.Str(0)};
                   });
  console.Register("timescale", {{"X", ArgKind::Float}}, "sets the game's time scale (0 freezes)",
                   [this](const ConsoleArgs& a) {
                     double x = a.Float(0);
                     // Written as a negated range so that NaN, which fails both comparisons, is
                     // refused too.
                     if (!(x >= 0 && x <= 100)) return ConsoleResult{false, "X must be between 0 and 100"};
                     time.SetTimeScale(static_cast<float>(x));
                     return ConsoleResult{true, fmt::format("time scale {}", x)};
                   });
  console.Register("dump", {}, "writes a snapshot of the scene into the log", [this](const ConsoleArgs&) {
    nlohmann::json objects;
    // Without a scene the value stays null, which prints as "null" and counts as 0 objects.
    if (Scene* s = scenes.Current()) s->Snapshot(objects);
    std::string text = objects.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    log.Info("dump " + (scenes.Current() ? scenes.Current()->Name() : std::string("(no scene)")) + ": " + text);
    return ConsoleResult{true, fmt::format("{} objects", objects.size())};
  });
  console.Register("quit", {}, "quits the game", [this](const ConsoleArgs&) {
    Quit();
    return ConsoleResult{true, "quitting"};
  });
}

}  // namespace rb
