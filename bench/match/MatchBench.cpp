// How fast the game simulates, headless, on one thread: a match of the player (played by the autoplay
// bot) against five enemies, and a stress arena where 10 to 200 fighters brawl. Each reports the simulated
// game seconds per wall second and the time per frame split into physics, animation, behaviours
// (ragdoll drives included) and the rest; the stress arena also reports how many of its fighters lie dead
// in an average frame.
//
//   taskset -c 0 bench/match/bench_match --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "FrameProbe.h"
#include "content/ArenaKit.h"
#include "content/AutoplayBot.h"
#include "content/ContentContext.h"
#include "content/FighterFactory.h"
#include "content/GameReplays.h"
#include "content/HeadlessGame.h"
#include "content/LevelHud.h"
#include "content/LevelScene.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "fighters/AiHP.h"
#include "fighters/RagdollEnemyAI.h"
#include "match/GameManager.h"
#include "platform/PrefsStore.h"

namespace rb {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct World {
  std::unique_ptr<Engine> engine;
  bench::FrameTimes times;
  std::string error;

  World() {
    EngineConfig c;
    c.logToStderr = false;
    engine = std::make_unique<Engine>(c);
    HeadlessGameOptions o;
    o.assets = RB_ASSETS_DIR;
    o.soundBank = RB_SOUNDBANK_DIR;
    o.platform.inMemoryPrefs = true;
    o.platform.ads = "instant";
    if (!InstallHeadlessGame(*engine, o, error)) engine.reset();
  }
  Scene& Load(const std::string& name) {
    engine->Scenes().LoadNow(name);
    Scene& s = *engine->CurrentScene();
    s.System<bench::Probe<0>>().times = &times;
    s.System<bench::Probe<1>>().times = &times;
    return s;
  }
  void Frame() {
    times.StartFrame();
    engine->RunFrame(kFrame);
    times.EndFrame();
  }
  void Report(benchmark::State& state) {
    double frames = static_cast<double>(times.frames);
    if (frames <= 0) return;
    auto ms = [&](double seconds) { return benchmark::Counter(seconds * 1e3 / frames); };
    state.counters["x_realtime"] = benchmark::Counter(frames * kFrame / times.total);
    state.counters["frame_ms"] = ms(times.total);
    state.counters["physics_ms"] = ms(times.physics);
    state.counters["anim_ms"] = ms(times.animation);
    state.counters["behaviours_ms"] = ms(times.behaviours);
    state.counters["rest_ms"] = ms(times.rest);
    state.counters["nonphysics_per_physics"] =
        benchmark::Counter((times.total - times.physics) / std::max(times.physics, 1e-9));
  }
};

// The scene builders with the first probe in front, so it brackets every system created on load.
void RegisterProbed(Engine& engine, const std::string& name, std::function<void(Scene&)> build) {
  engine.Scenes().Register(name, [build](Scene& s) {
    s.System<bench::Probe<0>>();
    build(s);
  });
}

// Brackets the replay recorder's hooks with two modules, one just before it and one just after, to
// time what recording costs each frame.
struct RecorderClock : EngineModule {
  using Clock = std::chrono::steady_clock;
  struct Shared {
    Clock::time_point start;
    double seconds = 0.0;
  };
  RecorderClock(std::shared_ptr<Shared> shared, bool opens) : shared(std::move(shared)), opens(opens) {}
  void Mark() {
    if (opens)
      shared->start = Clock::now();
    else
      shared->seconds += std::chrono::duration<double>(Clock::now() - shared->start).count();
  }
  void BeginFrame(Engine&) override { Mark(); }
  void Render(Engine&) override { Mark(); }
  void EndFrame(Engine&) override { Mark(); }
  std::shared_ptr<Shared> shared;
  bool opens;
};

void BM_MatchOneVersusFive(benchmark::State& state) {
  World w;
  if (!w.engine) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  RegisterProbed(*w.engine, "Game", [](Scene& s) { BuildLevelScene(s); });
  // Argument 1: the replay recorder runs as in the game (kept in memory: the store is).
  auto recorderTime = std::make_shared<RecorderClock::Shared>();
  if (state.range(0) == 1) {
    w.engine->AddModule(std::make_shared<RecorderClock>(recorderTime, true));
    InstallReplays(*w.engine);
    w.engine->AddModule(std::make_shared<RecorderClock>(recorderTime, false));
  }
  PrefsStore& prefs = *w.engine->Service<PrefsStore>();
  Ref<GameManager> match;
  auto start = [&] {
    prefs.SetInt("levelup", 8, false);  // level 8: five enemies
    match = w.Load("Game").FindFirst<GameManager>();
  };
  AutoplayBot::Of(*w.engine).SetEnabled(true);
  start();
  int matches = 1;
  for (auto _ : state) {
    if (match && match->MatchEnded()) {  // the next match; its load is not what is measured
      state.PauseTiming();
      start();
      ++matches;
      state.ResumeTiming();
    }
    w.Frame();
  }
  w.Report(state);
  state.counters["matches"] = matches;
  if (state.range(0) == 1 && w.times.frames > 0) {
    state.counters["recorder_ms"] =
        benchmark::Counter(recorderTime->seconds * 1e3 / static_cast<double>(w.times.frames));
    state.counters["recorder_share"] = benchmark::Counter(recorderTime->seconds / std::max(w.times.total, 1e-9));
  }
}
BENCHMARK(BM_MatchOneVersusFive)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("recording")
    ->Iterations(60 * 120)
    ->Unit(benchmark::kMillisecond);

// A walled square with the fighters in a grid 3 m apart, every one of them an enemy of the others.
void BuildStressArena(Scene& s, int fighters) {
  Engine& engine = s.GetEngine();
  const float spacing = 3.0f;
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(fighters))));
  const float half = spacing * 0.5f * static_cast<float>(std::max(side, 10)) + 2.0f;
  arena::Sun(s, {});
  arena::Floor(s, {2 * half + 4, 2 * half + 4});
  arena::Solid(s, "Wall North", {0, 1.5f, half + 0.5f}, {2 * half + 2, 3, 1});
  arena::Solid(s, "Wall South", {0, 1.5f, -half - 0.5f}, {2 * half + 2, 3, 1});
  arena::Solid(s, "Wall East", {half + 0.5f, 1.5f, 0}, {1, 3, 2 * half});
  arena::Solid(s, "Wall West", {-half - 0.5f, 1.5f, 0}, {1, 3, 2 * half});
  SceneObject& cam = s.CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  cam.AddComponent<Camera>();
  BuildLevelHud(s);
  const ContentData& data = ContentContext::Find(engine)->data;
  FighterFactory factory(engine);
  std::vector<TemplateRef> kinds;
  for (const EnemySpec& e : data.enemies) kinds.push_back(factory.Enemy(e));
  for (int i = 0; i < fighters; ++i) {
    glm::vec3 at(spacing * static_cast<float>(i % side) - 0.5f * spacing * static_cast<float>(side - 1), 0,
                 spacing * static_cast<float>(i / side) - 0.5f * spacing * static_cast<float>(side - 1));
    s.Instantiate(*kinds[static_cast<std::size_t>(i) % kinds.size()], at, arena::Yaw(static_cast<float>(i * 37)));
  }
}

// N fighters brawling; us_per_fighter is the frame's time shared out, which stays flat while the
// cost grows linearly with the crowd.
void BM_StressArena(benchmark::State& state) {
  World w;
  if (!w.engine) {
    state.SkipWithError(w.error.c_str());
    return;
  }
  const int fighters = static_cast<int>(state.range(0));
  RegisterProbed(*w.engine, "Stress", [fighters](Scene& s) { BuildStressArena(s, fighters); });
  double since = 0;
  double deadFrames = 0;  // fighters lying dead, summed over the frames
  auto start = [&] {
    Scene& s = w.Load("Stress");
    w.engine->RunFrame(kFrame);  // first frames: bars and targets
    for (RagdollEnemyAI* ai : s.FindAll<RagdollEnemyAI>()) ai->gameStarted = true;
    since = 0;
  };
  start();
  for (auto _ : state) {
    if (since > 30.0) {  // a fresh brawl every 30 s, so most fighters are alive and fighting
      state.PauseTiming();
      start();
      state.ResumeTiming();
    }
    w.Frame();
    since += kFrame;
    for (SceneObject* f : w.engine->CurrentScene()->ActiveWithTag("Ai"))
      if (const AiHP* hp = f->GetComponent<AiHP>(); hp && hp->DeathHandled()) ++deadFrames;
  }
  w.Report(state);
  if (w.times.frames > 0) {
    const auto frames = static_cast<double>(w.times.frames);
    state.counters["us_per_fighter"] = benchmark::Counter(w.times.total * 1e6 / frames / fighters);
    // How many of the crowd lie dead in an average frame: their bodies still cost physics.
    state.counters["dead"] = benchmark::Counter(deadFrames / frames);
  }
}
BENCHMARK(BM_StressArena)->Arg(10)->Arg(50)->Arg(100)->Arg(200)->Iterations(60 * 30)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rb

BENCHMARK_MAIN();
