/*
 * Checks the scene transitions a level can ask for: restart, leave for the menu, go to a named
 * level, or erase the saves and reload. Each waits half a second of real time, which also passes
 * while the time scale is 0, and several tests look just before and just after that moment. The
 * set-up already loads "Game" once, so builds stands at 1 when a test begins.
 */
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "engine/audio/AudioDevice.h"
#include "menus/LoadLevel.h"

namespace rb::test {
namespace {

struct LoadLevelTest : MenuFixture {
  LoadLevel* transitions = nullptr;
  int builds = 0;  // of "Game"

  void SetUp() override {
    MenuFixture::SetUp();
    Register("Game", [this](Scene& s) {
      ++builds;
      transitions = &s.CreateObject("LoadLevel").AddComponent<LoadLevel>();
    });
    Register("Game 2", [](Scene&) {});
    Register("Menu", [](Scene&) {});
    Load("Game");
  }
  TimeScaleService& Scale() { return *engine.Service<TimeScaleService>(); }
  float Volume() { return engine.Service<AudioService>()->GetVolume(); }
};

TEST_F(LoadLevelTest, RestartWhilePausedRunsTimeAtOnceAndReloadsHalfASecondLater) {
  Scale().SetScale(0.0f);
  engine.Service<AudioService>()->SetVolume(0.2f);
  transitions->Restart();
  EXPECT_EQ(Scale().GetScale(), 1.0f);
  // 0.45 seconds is just short of the delay; 0.1 more makes 0.55, just past it.
  RunRealSeconds(0.45);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(Volume(), 0.2f);
  RunRealSeconds(0.1);
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(SceneName(), "Game");
  EXPECT_EQ(Volume(), 1.0f);
}

TEST_F(LoadLevelTest, ExitGameWhilePausedLeavesTheScaleAtZero) {
  Scale().SetScale(0.0f);
  transitions->ExitGame();
  RunRealSeconds(0.55);
  EXPECT_EQ(SceneName(), "Menu");
  // Unlike Restart, ExitGame doesn't set the scale back to 1.
  EXPECT_EQ(Scale().GetScale(), 0.0f);
}

TEST_F(LoadLevelTest, LoadLevelNextLoadsTheNamedSceneAfterHalfASecond) {
  transitions->LoadLevelNext("Game 2");
  EXPECT_EQ(transitions->nextLevel, "Game 2");
  RunRealSeconds(0.45);
  EXPECT_EQ(SceneName(), "Game");
  RunRealSeconds(0.1);
  EXPECT_EQ(SceneName(), "Game 2");
}

TEST_F(LoadLevelTest, RestartDeletErasesSavesAndReloads) {
  prefs->SetInt("money", 700, true);
  prefs->SetInt("levelup", 3, true);
  // Removes the two writes above from the record.
  events.clear();
  transitions->RestartDelet();
  RunRealSeconds(0.45);
  // The erasure waits together with the reload.
  EXPECT_TRUE(prefs->HasKey("money"));
  RunRealSeconds(0.1);
  EXPECT_FALSE(prefs->HasKey("money"));
  EXPECT_FALSE(prefs->HasKey("levelup"));
  EXPECT_EQ(events, (std::vector<std::string>{"deleteAll", "save"}));
  EXPECT_EQ(builds, 2);
}

TEST_F(LoadLevelTest, NoTransitionAsksForAnAdvertisement) {
  transitions->Restart();
  RunRealSeconds(0.6);
  // Loading "Game" again renews transitions, which the ExitGame call below needs.
  transitions->LoadLevelNext("Game");
  RunRealSeconds(0.6);
  transitions->ExitGame();
  RunRealSeconds(0.6);
  EXPECT_EQ(ads->interstitials, 0);
  EXPECT_EQ(ads->Requests(), 0);
}

TEST_F(LoadLevelTest, TheMixerIsNotTouched) {
  AudioDevice::Of(engine).Mixer().SetFloat("MasterVolume", -80.0f);
  transitions->Restart();
  RunRealSeconds(0.6);
  // Starts at 0 so that a failed read can't look like -80.
  float db = 0.0f;
  AudioDevice::Of(engine).Mixer().GetFloat("MasterVolume", db);
  EXPECT_EQ(db, -80.0f);
}

}  // namespace
}  // namespace rb::test
