#include "content/GameApp.h"

#include <cstdio>
#include <cstdlib>

#include "content/GameScenes.h"
#include "engine/anim/AnimCommands.h"
#include "engine/app/AssetPaths.h"
#include "engine/app/Engine.h"
#include "engine/app/ScenarioInputSteps.h"
#include "engine/app/ScenarioRunner.h"
#include "engine/audio/AudioDevice.h"
#include "engine/input/Input.h"
#include "match/MatchCommands.h"
#include "platform/PlatformServices.h"
#include "platform/ScenarioPlatform.h"
#include "platform/Settings.h"

namespace rb {

int RunGame(const LaunchOptions& o, const char* sourceTree) {
  AssetSearch search;
  if (!o.assets.empty()) search.flag = o.assets;
  if (const char* env = std::getenv("RAGBRAWL_ASSETS")) search.env = env;
  search.executable = ExecutablePath();
  search.sourceTree = sourceTree ? sourceTree : "";
  std::string error;
  auto assets = FindAssets(search, error);
  if (!assets) {
    std::fprintf(stderr, "ragbrawl: %s\n", error.c_str());
    return 1;
  }

  EngineConfig config;
  config.seed = o.seed.value_or(1);
  Engine engine(config);
  // The trace opens first, so that start-up warnings reach it too.
  if (!o.trace.empty() && !engine.GetTrace().Open(o.trace, error)) {
    std::fprintf(stderr, "ragbrawl: %s\n", error.c_str());
    return 2;
  }

  engine.AddModule(std::make_shared<Input>());

  // Sound: a real device only for a windowed game; every headless run uses the null backend.
  bool headlessRun = o.headless || !o.scenario.empty() || (o.autoplay && !o.window);
  AudioDeviceConfig audio;
  audio.backend = headlessRun ? AudioBackendKind::Null : AudioBackendKind::OpenAl;
  AudioDevice& device = AudioDevice::Install(engine, audio);
  auto bank = FindSoundBank(search.executable, search.sourceTree);
  if (bank)
    device.LoadSoundBank(*bank);
  else
    engine.GetLog().Warning("no sound bank found beside the game (expected soundbank/index.json); playing without sound");

  EnvLookup env = ProcessEnvironment();
  Settings settings = Settings::Load(engine.GetLog(), Settings::DefaultPath(env));
  PlatformOptions platform;
  platform.touch = o.touch;
  platform.language = o.language;
  platform.ads = o.ads;
  if (!o.dataDir.empty()) platform.dataDir = std::filesystem::path(o.dataDir);
  platform.assets = *assets;
  platform.env = env;
  PlatformStartup startup = InstallPlatformServices(engine, platform, settings);
  if (!startup.ok) {
    std::fprintf(stderr, "ragbrawl: %s\n", startup.error.c_str());
    return startup.exitCode;
  }
  RegisterAnimCommands(engine);
  RegisterMatchCommands(engine);

  RegisterGameScenes(engine);
  std::string start = o.scene.empty() ? kMenuScene : o.scene;
  if (!engine.Scenes().Has(start)) {
    std::fprintf(stderr, "ragbrawl: bad value '%s' for --scene NAME (no such scene)\n", start.c_str());
    return 2;
  }

  if (!o.scenario.empty()) {
    ScenarioRunner runner(engine);
    RegisterInputScenarioSteps(runner);
    RegisterScenarioPlatform(runner);
    if (!runner.LoadFile(o.scenario, error)) {
      std::fprintf(stderr, "ragbrawl: %s\n", error.c_str());
      return 2;
    }
    int code = runner.Run();
    if (code != 0) std::fprintf(stderr, "ragbrawl: scenario failed: %s\n", runner.FailureText().c_str());
    return code;
  }

  if (o.autoplay) {
    std::fprintf(stderr, "ragbrawl: --autoplay is not available yet in this build\n");
    return 2;
  }
  if (!o.screenshot.empty()) {
    std::fprintf(stderr, "ragbrawl: --screenshot is not available yet in this build\n");
    return 2;
  }
  if (!o.headless) {
    std::fprintf(stderr, "ragbrawl: the window is not available yet in this build; run with --headless, --scenario FILE or --autoplay\n");
    return 2;
  }

  engine.Scenes().LoadNow(start);
  long long frames = o.frames.value_or(-1);
  for (long long i = 0; (frames < 0 || i < frames) && !engine.QuitRequested(); ++i) engine.RunFrame(config.fixedFrameTime);
  return 0;
}

}  // namespace rb
