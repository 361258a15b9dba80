// A headless game for the content tests: the platform services (store in memory, advertisements that
// resolve at once), the input module, the sound bank and the shipped content, with helpers to load a
// level, run it and find its fighters.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/ContentContext.h"
#include "content/HeadlessGame.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "fighters/AiHP.h"
#include "fighters/PlayerHP.h"
#include "fighters/RagdollEnemyAI.h"
#include "match/GameManager.h"
#include "platform/DeviceInfo.h"
#include "platform/PrefsStore.h"
#include "support/TestEngine.h"

namespace rb::test {

class ContentWorld : public ::testing::Test, public TestEngine {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    HeadlessGameOptions options;
    options.assets = RB_ASSETS_DIR;
    options.soundBank = RB_SOUNDBANK_DIR;
    options.platform.inMemoryPrefs = true;
    options.platform.ads = "instant";
    std::string error;
    ASSERT_TRUE(InstallHeadlessGame(engine, options, error)) << error;
    engine.GetTrace().KeepInMemory(true);
  }

  Scene& Load(const std::string& name) {
    engine.Scenes().LoadNow(name);
    Scene* scene = engine.CurrentScene();
    EXPECT_NE(scene, nullptr);
    return *scene;
  }
  Scene& S() { return *engine.CurrentScene(); }
  Input& In() { return *engine.Service<Input>(); }
  PrefsStore& Prefs() { return *engine.Service<PrefsStore>(); }
  GameManager& Manager() { return *S().FindFirst<GameManager>(); }
  ContentData& Data() { return ContentContext::Find(engine)->data; }
  SceneObject* Player() { return Manager().PlayerFighter(); }
  std::vector<SceneObject*> Enemies() { return S().FindAllWithTag("Ai"); }
  void Run(double seconds) { engine.RunSeconds(seconds); }
  // Runs until the countdown is over (the match has started).
  void StartMatch() {
    for (int i = 0; i < 600 && !Manager().countdownFinished; ++i) engine.RunFrame(kFrame);
    ASSERT_TRUE(Manager().gameStarted);
  }
  // The first enemy with a sword (or any first enemy, when not `sword`) of line-ups of several kinds,
  // the match started and every other enemy taken out, so that the test meets that one alone.
  SceneObject* LoneEnemy(bool sword = true) {
    SceneObject* found = nullptr;
    for (int level : {10, 20, 30}) {
      Prefs().SetInt("levelup", level, false);
      Load("Game");
      engine.RunFrame(kFrame);
      for (SceneObject* e : Enemies())
        if (!found && (!sword || e->GetComponent<RagdollEnemyAI>()->isSword)) found = e;
      if (found) break;
    }
    if (!found) return nullptr;
    StartMatch();
    KeepOnlyEnemy(*found);
    return found;
  }
  // The player armed with `weapon` in "Game", the match started, and the line-up's first enemy left alone
  // with its AI off: a still target to swing at. Null when the line-up is empty.
  SceneObject* OneStillEnemy(const std::string& weapon) {
    Prefs().SetString("selected_weapon", weapon, false);
    Prefs().SetString("purchased_weapons", "hands," + weapon, false);
    Load("Game");
    StartMatch();
    std::vector<SceneObject*> all = Enemies();
    if (all.empty()) return nullptr;
    KeepOnlyEnemy(*all.front());
    all.front()->GetComponent<RagdollEnemyAI>()->SetEnabled(false);
    return all.front();
  }
  void KeepOnlyEnemy(SceneObject& kept) {
    for (SceneObject* e : Enemies())
      if (e != &kept) e->SetActive(false);
  }
  std::string Errors() const {
    std::string out;
    for (const auto& l : log.Lines())
      if (l.level == LogLevel::Error) out += l.text + "\n";
    return out;
  }
};

}  // namespace rb::test
