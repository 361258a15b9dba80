// Frame time, draw calls and triangles of the demo arena (six fighters) at each quality level, at
// 1280x720 through the real window path (SDL's offscreen driver when there is no display).
//
//   bench/render/bench_render --benchmark_counters_tabular=true
//   RB_BENCH_SHOTS=/tmp/shots bench/render/bench_render   # also writes one PNG per level
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "DemoArena.h"
#include "engine/app/Window.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"

namespace rb {
namespace {

struct Rig {
  std::unique_ptr<Engine> engine;
  std::shared_ptr<QualitySettings> quality = std::make_shared<QualitySettings>();
  std::shared_ptr<Window> window;
  std::shared_ptr<Renderer> renderer;
  std::string error;

  Rig() {
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    EngineConfig c;
    c.logToStderr = false;
    engine = std::make_unique<Engine>(c);
    WindowConfig wc;
    wc.width = 1280;
    wc.height = 720;
    wc.hidden = true;
    wc.vsync = false;
    window = Window::Open(wc, engine->GetLog(), error);
    if (!window) return;
    window->SetPacing(false);
    engine->GetServices().Provide<QualitySettings>(quality);
    renderer = Renderer::Create(*engine, window, quality, error);
    if (!renderer) return;
    engine->AddModule<Window>(window);
    engine->AddModule<Renderer>(renderer);
    engine->Scenes().Register("Demo", [](Scene& s) { BuildDemoArena(s, 6); });
    engine->Scenes().LoadNow("Demo");
  }
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

void BM_DemoArenaFrame(benchmark::State& state) {
  Rig& rig = TheRig();
  if (!rig.renderer) {
    state.SkipWithError(("no GL: " + rig.error).c_str());
    return;
  }
  int level = static_cast<int>(state.range(0));
  rig.quality->SetQualityLevel(level);
  state.SetLabel(rig.quality->Current().name);
  for (int i = 0; i < 3; ++i) rig.engine->RunFrame(1.0 / 60);  // targets and caches settle
  if (const char* dir = std::getenv("RB_BENCH_SHOTS")) {
    std::string err;
    rig.renderer->Capture(*rig.engine)
        .SavePng(std::filesystem::path(dir) / ("demo-" + rig.quality->Current().name + ".png"), err);
  }
  auto processMs = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
  };
  double workStart = processMs();
  for (auto _ : state) {
    rig.engine->RunFrame(1.0 / 60);
    glFinish();  // count the rasteriser's work, not just the submission
  }
  // CPU time of every thread (the rasteriser's included) per frame: steadier than wall time on a busy machine.
  state.counters["workMs"] =
      (processMs() - workStart) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  const FrameStats& s = rig.renderer->Stats();
  state.counters["drawCalls"] = s.drawCalls;
  state.counters["triangles"] = s.triangles;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DemoArenaFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace rb

BENCHMARK_MAIN();
