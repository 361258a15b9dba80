// The menu and four small level scenes on an engine with the real platform services (an in-memory
// store, the simulated advertisements, the source tree's translations), driven by scenario steps, so
// clicks go through Input and the EventSystem as a player's would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "content/ContentContext.h"
#include "content/ContentScenario.h"
#include "content/GameScenes.h"
#include "content/LevelMenus.h"
#include "content/MenuScene.h"
#include "engine/app/ScenarioInputSteps.h"
#include "engine/app/ScenarioRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiBuild.h"
#include "match/MatchCommands.h"
#include "menus/MenuCommands.h"
#include "platform/PlatformServices.h"
#include "platform/PrefsStore.h"
#include "platform/ScenarioPlatform.h"
#include "platform/Settings.h"
#include "support/TestEngine.h"

namespace rb::test {

struct MenuWorld : ::testing::Test, TestEngine {
  Settings settings;
  std::shared_ptr<QualitySettings> quality = std::make_shared<QualitySettings>();
  int levelBuilds = 0;
  bool realContent = false;  // the content's level scenes instead of the small stand-ins

  static std::filesystem::path Assets() { return std::filesystem::path(RB_SOURCE_DIR) / "assets"; }

  // Call first in a test when it changes `settings`.
  void Install() {
    if (installed) return;
    installed = true;
    PlatformOptions options;
    options.inMemoryPrefs = true;
    options.assets = Assets();
    options.env = [](const char*) -> std::optional<std::string> { return std::nullopt; };
    ASSERT_TRUE(InstallPlatformServices(engine, options, settings).ok);
    engine.AddModule<Input>(std::make_shared<Input>());
    engine.GetServices().Provide<QualitySettings>(quality);
    RegisterQualityCommand(engine.GetConsole(), quality);
    RegisterMenuCommands(engine);
    if (realContent) {
      // The game's own scenes: the content's levels with their fighters, and this menu.
      std::string error;
      ASSERT_TRUE(ContentContext::Install(engine, Assets(), error)) << error;
      RegisterGameScenes(engine);
      RegisterMatchCommands(engine);
      return;
    }
    engine.Scenes().Register("Menu", [](Scene& s) { BuildMenuScene(s); });
    for (const char* level : {"Game", "Game 2", "Game 3", "Game 4"})
      engine.Scenes().Register(level, [this](Scene& s) { BuildLevel(s); });
  }

  // A level as the content builds it, reduced to what the menus hook into: the HUD and its panels.
  void BuildLevel(Scene& s) {
    ++levelBuilds;
    s.CreateObject("Main Camera").SetTag("MainCamera");
    SceneObject& hud = CreateCanvas(s, "HUD", 0);
    for (const char* panel : {"PanelWin", "PanelLose"}) {
      Image& image = CreateImage(hud, panel, RectSpec::At({0.5f, 0.5f}, {0.0f, 0.0f}, {1400.0f, 800.0f}));
      image.Object().SetActive(false);
    }
    AddLevelMenus(s);
  }

  PrefsStore& Prefs() { return *engine.Service<PrefsStore>(); }
  Scene& Current() { return *engine.CurrentScene(); }

  // Runs a scenario document; its failure text on failure, "" when every step ran and every expect held.
  std::string Play(const std::string& text) { return RunScenario(text, true); }
  // The steps of a document in the current scene, without starting one: a test checks something in
  // between, then goes on.
  std::string Continue(const std::string& text) { return RunScenario(text, false); }

  std::string RunScenario(const std::string& text, bool start) {
    Install();
    nlohmann::json document = nlohmann::json::parse(text);
    ScenarioRunner runner(engine);
    RegisterInputScenarioSteps(runner);
    RegisterScenarioPlatform(runner);
    RegisterContentScenario(runner);
    std::string error;
    if (!runner.Load(document, error)) return "load: " + error;
    if ((start ? runner.Run() : runner.RunSteps()) != 0)
      return runner.FailureText().empty() ? "failed" : runner.FailureText();
    return {};
  }

 private:
  bool installed = false;
};

}  // namespace rb::test
