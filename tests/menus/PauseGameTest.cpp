/*
 * Checks that one toggle, reached by Escape or by a direct call, switches the menu, the cursor,
 * the advertisement request and the time scale together. The scene builder passed to Register
 * fills the fixture's pointers, so a test calls Load before it uses them. A probe in the same
 * scene counts ticks of game time, which shows whether time really stands still during a pause.
 */
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "menus/PauseGame.h"

namespace rb::test {
namespace {

// Counts game time through a sequence, as the countdown and the match clock do.
class GameClockProbe : public Behaviour {
  RB_BEHAVIOUR(GameClockProbe)
 public:
  int ticks = 0;
  void OnFirstFrame() override { StartSequence(Tick()); }

 private:
  Sequence Tick() {
    for (;;) {
      co_await WaitGameSeconds(0.1);
      ++ticks;
    }
  }
};

struct PauseGameTest : MenuFixture {
  PauseGame* pause = nullptr;
  SceneObject* menu = nullptr;
  GameClockProbe* clock = nullptr;

  void SetUp() override {
    MenuFixture::SetUp();
    Register("Game", [this](Scene& s) {
      menu = &s.CreateObject("PauseMenu");
      menu->SetActive(false);
      pause = &s.CreateObject("PauseGame").AddComponent<PauseGame>();
      pause->pauseMenu = menu;
      clock = &s.CreateObject("Clock").AddComponent<GameClockProbe>();
    });
    // The cursor starts hidden and locked, so a visible or free cursor later on can only come from
    // the pause menu.
    input->SetCursorVisible(false);
    input->SetCursorLock(CursorLockMode::Locked);
  }
  float Scale() { return engine.Service<TimeScaleService>()->GetScale(); }
};

TEST_F(PauseGameTest, EscapeTwiceOnADesktopPausesAndResumes) {
  Load("Game");
  TapEscape();
  EXPECT_TRUE(menu->ActiveSelf());
  EXPECT_TRUE(input->CursorVisible());
  EXPECT_EQ(input->CursorLock(), CursorLockMode::None);
  EXPECT_EQ(ads->interstitials, 1);
  EXPECT_EQ(Scale(), 0.0f);
  EXPECT_EQ(engine.GetTime().TimeScale(), 0.0f);
  TapEscape();
  EXPECT_FALSE(menu->ActiveSelf());
  EXPECT_FALSE(input->CursorVisible());
  EXPECT_EQ(input->CursorLock(), CursorLockMode::Locked);
  EXPECT_EQ(Scale(), 1.0f);
  EXPECT_EQ(ads->interstitials, 1);
}

TEST_F(PauseGameTest, OnAMobileDeviceClosingLeavesTheCursorFree) {
  device->SetMobile(true);
  Load("Game");
  pause->PauseGameControl();
  pause->PauseGameControl();
  EXPECT_TRUE(input->CursorVisible());
  EXPECT_EQ(input->CursorLock(), CursorLockMode::None);
}

TEST_F(PauseGameTest, AHeldScaleRefusesToOpenAndAsksForNothing) {
  Load("Game");
  // The scale is already zero before Escape is pressed and the menu is closed, so the toggle must
  // not take this for a pause of its own.
  engine.Service<TimeScaleService>()->SetScale(0.0f);
  TapEscape();
  EXPECT_FALSE(menu->ActiveSelf());
  EXPECT_EQ(ads->interstitials, 0);
  EXPECT_FALSE(input->CursorVisible());
}

TEST_F(PauseGameTest, PausingFreezesGameTimeAndResumingGoesOnFromThere) {
  Load("Game");
  engine.RunSeconds(0.55);
  int before = clock->ticks;
  pause->PauseGameControl();
  engine.RunFrames(300);
  EXPECT_EQ(clock->ticks, before);
  pause->PauseGameControl();
  // The first 0.55 s end about midway between two ticks, away from rounding at a frame's edge.
  // Another 0.32 s make 0.87 s of game time, which passes 0.6, 0.7 and 0.8: three more ticks.
  engine.RunSeconds(0.32);
  EXPECT_EQ(clock->ticks, before + 3);
}

TEST_F(PauseGameTest, AButtonAndEscapeShareOneToggle) {
  Load("Game");
  pause->PauseGameControl();
  TapEscape();
  EXPECT_FALSE(menu->ActiveSelf());
  EXPECT_EQ(Scale(), 1.0f);
}

}  // namespace
}  // namespace rb::test
