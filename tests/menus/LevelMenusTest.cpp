/*
 * Walks the level scenes and their menus in a full game world, either by a JSON script of presses,
 * waits and expectations or by loading a scene and looking objects up by name. The win panel is
 * built from the stored level locks, so a lock set after loading shows only after another load.
 * Object pointers belong to the scene they were found in and are fetched again after a reload.
 */
#include <gtest/gtest.h>

#include "MenuWorld.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "menus/MusicManager.h"

namespace rb::test {
namespace {

using nlohmann::json;

using LevelMenusTest = MenuWorld;

// The level is left while paused, so a pause carried over would keep the second level's clock
// still. The waits of 40 frames and 5.1 seconds let the menus move on before the next step.
TEST_F(LevelMenusTest, APausedLevelLeftForTheMenuLeavesANextLevelThatPausesAndRuns) {
  EXPECT_EQ(Play(R"({"scene": "Game", "ads": {"interstitial": "shown"}, "steps": [
    {"frames": 2},
    {"key": "Escape"},
    {"expect": {"active": "PauseMenu"}},
    {"click": "MenuButton"},
    {"frames": 40},
    {"expect": {"scene": "Menu"}},
    {"frames": 2},
    {"click": "LevelButton1"},
    {"seconds": 5.1},
    {"click": "StartButton"},
    {"frames": 2},
    {"expect": {"scene": "Game"}},
    {"key": "Escape"},
    {"expect": {"active": "PauseMenu"}},
    {"click": "ResumeButton"},
    {"expect": {"not": {"active": "PauseMenu"}}}]})"),
            "");
  // 30 frames give 0.5 seconds of game time, 1/60 each; a clock still held would give 0.
  double before = engine.GetTime().GameTime();
  engine.RunFrames(30);
  EXPECT_NEAR(engine.GetTime().GameTime() - before, 0.5, 1e-6);
}

TEST_F(LevelMenusTest, TheWinPanelOffersTheNextLevelOnlyOnceItIsUnlocked) {
  Install();
  ASSERT_TRUE(engine.Scenes().LoadNow("Game"));
  SceneObject* win = Current().FindAny("PanelWin");
  // The button is left out of the panel altogether, not merely hidden.
  EXPECT_EQ(win->FindChild("NextLevelButton"), nullptr);
  EXPECT_NE(win->FindChild("RestartButton"), nullptr);
  EXPECT_NE(win->FindChild("MenuButton"), nullptr);

  Prefs().SetInt(LevelLockKeyName(2), 1, true);
  ASSERT_TRUE(engine.Scenes().LoadNow("Game"));
  win = Current().FindAny("PanelWin");
  ASSERT_NE(win->FindChild("NextLevelButton"), nullptr);
  SceneObject* lose = Current().FindAny("PanelLose");
  EXPECT_EQ(lose->FindChild("NextLevelButton"), nullptr);
  EXPECT_NE(lose->FindChild("RestartButton"), nullptr);
  EXPECT_NE(lose->FindChild("MenuButton"), nullptr);
}

TEST_F(LevelMenusTest, TheNextLevelButtonLoadsTheLevelAfterThisOne) {
  Install();
  Prefs().SetInt(LevelLockKeyName(2), 1, true);
  ASSERT_TRUE(engine.Scenes().LoadNow("Game"));
  engine.RunFrame(1.0 / 60);
  SceneObject* win = Current().FindAny("PanelWin");
  // Shows the panel directly instead of winning the level.
  win->SetActive(true);
  win->FindChild("NextLevelButton")->GetComponent<Button>()->OnClick().Invoke();
  // 25 frames are about 0.42 seconds and the level is still there; 10 more make about 0.58, by
  // when the next level has loaded.
  engine.RunFrames(25);
  EXPECT_EQ(Current().Name(), "Game");
  engine.RunFrames(10);
  EXPECT_EQ(Current().Name(), "Game 2");
}

struct NextCase {
  const char* scene;
  const char* next;
  const char* lock;
};

class LevelMenusOrder : public ::testing::TestWithParam<NextCase> {};

TEST_P(LevelMenusOrder, NamesTheNextLevelAndItsLock) {
  EXPECT_EQ(NextLevelScene(GetParam().scene), GetParam().next);
  EXPECT_EQ(LockKeyOfLevel(GetParam().next), GetParam().lock);
}

// The order is a ring: "Game 4" leads back to "Game".
INSTANTIATE_TEST_SUITE_P(Levels, LevelMenusOrder,
                         ::testing::Values(NextCase{"Game", "Game 2", "unlock_level_2"},
                                           NextCase{"Game 2", "Game 3", "unlock_level_3"},
                                           NextCase{"Game 3", "Game 4", "unlock_level_4"},
                                           NextCase{"Game 4", "Game", ""}, NextCase{"Menu", "", ""}));

TEST_F(LevelMenusTest, TheMusicWaitsSwitchedOffWithTheGeneratedTracks) {
  Install();
  ASSERT_TRUE(engine.Scenes().LoadNow("Game"));
  SceneObject* music = Current().FindAny("Music");
  ASSERT_NE(music, nullptr);
  // FindAny also finds objects that are switched off, as this one is.
  EXPECT_FALSE(music->ActiveSelf());
  auto* manager = music->GetComponent<MusicManager>();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(manager->audioSource.Get(), music->GetComponent<AudioEmitter>());
}

TEST_F(LevelMenusTest, ThePauseMenuHidesUntilPaused) {
  ASSERT_EQ(Play(R"({"scene": "Game 3", "steps": [{"frames": 2}]})"), "");
  EXPECT_FALSE(Current().FindAny("PauseMenu")->ActiveSelf());
  EXPECT_TRUE(Current().FindAny("PauseButton")->ActiveSelf());
  EXPECT_NE(Current().FindAny("SensivitySlider")->GetComponent<Slider>(), nullptr);
}

}  // namespace
}  // namespace rb::test
