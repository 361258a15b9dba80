// Pictures of the level scenes through the real renderer (SDL's offscreen driver when there is no
// display), for looking at the content: one at the countdown, one in the thick of a bot-played match.
//
//   bench/match/match_shots OUT_DIR [--skin ID] [--weapon ID] [--level N] [SCENE...]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/AutoplayBot.h"
#include "content/HeadlessGame.h"
#include "engine/app/Window.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Renderer.h"
#include "platform/PrefsStore.h"

int main(int argc, char** argv) {
  using namespace rb;
  if (argc < 2) {
    std::fprintf(stderr, "usage: match_shots OUT_DIR [SCENE...]\n");
    return 2;
  }
  std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  std::vector<std::string> scenes;
  std::string skin, weapon;
  int level = 0;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--skin" && i + 1 < argc) {
      skin = argv[++i];
    } else if (a == "--weapon" && i + 1 < argc) {
      weapon = argv[++i];
    } else if (a == "--level" && i + 1 < argc) {
      level = std::atoi(argv[++i]);
    } else {
      scenes.push_back(a);
    }
  }
  if (scenes.empty()) scenes = {"Game", "Game 2", "Game 3", "Game 4"};
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);

  EngineConfig config;
  config.logToStderr = false;
  Engine engine(config);
  std::string error;
  WindowConfig wc;
  wc.hidden = true;
  wc.vsync = false;
  auto window = Window::Open(wc, engine.GetLog(), error);
  if (!window) {
    std::fprintf(stderr, "match_shots: no window: %s\n", error.c_str());
    return 1;
  }
  window->SetPacing(false);
  auto quality = std::make_shared<QualitySettings>();
  engine.GetServices().Provide<QualitySettings>(quality);
  auto renderer = Renderer::Create(engine, window, quality, error);
  if (!renderer) {
    std::fprintf(stderr, "match_shots: no renderer: %s\n", error.c_str());
    return 1;
  }
  engine.AddModule<Window>(window);
  HeadlessGameOptions options;
  options.assets = RB_ASSETS_DIR;
  options.soundBank = RB_SOUNDBANK_DIR;
  options.platform.inMemoryPrefs = true;
  options.platform.ads = "instant";
  if (!InstallHeadlessGame(engine, options, error)) {
    std::fprintf(stderr, "match_shots: %s\n", error.c_str());
    return 1;
  }
  engine.AddModule<Renderer>(renderer);
  PrefsStore& prefs = *engine.Service<PrefsStore>();
  if (!skin.empty()) prefs.SetString("selected_skin", skin, false);
  if (!weapon.empty()) prefs.SetString("selected_weapon", weapon, false);
  if (level > 0) prefs.SetInt("levelup", level, false);
  renderer->SetDrawEveryFrame(false);
  AutoplayBot::Of(engine).SetEnabled(true);
  AutoplayBot::Of(engine).stayOnScene = true;

  int failures = 0;
  for (const std::string& name : scenes) {
    engine.Scenes().LoadNow(name);
    std::string stem = name;
    for (char& c : stem)
      if (c == ' ') c = '_';
    engine.RunFrames(30);
    if (!renderer->SaveScreenshot(engine, out / (stem + "-countdown.png"))) ++failures;
    engine.RunSeconds(std::getenv("RB_SHOT_AT") ? std::atof(std::getenv("RB_SHOT_AT")) : 9.0);
    if (!renderer->SaveScreenshot(engine, out / (stem + "-fight.png"))) ++failures;
    // The win panel: every enemy down, 3 s for the panel and a moment for the advertisement to pass.
    AutoplayBot::Of(engine).SetEnabled(false);
    engine.GetConsole().Execute("damage Ai 10000");
    engine.RunSeconds(4.0);
    if (!renderer->SaveScreenshot(engine, out / (stem + "-won.png"))) ++failures;
    AutoplayBot::Of(engine).SetEnabled(true);
  }
  std::printf("match_shots: %zu scenes into %s\n", scenes.size(), out.string().c_str());
  return failures == 0 ? 0 : 1;
}
