/*
 * Follows a level choice from the menu to the loaded scene. A choice stores the level, asks for
 * advertisements, opens the loading panel and starts a wait of five game seconds, after which the
 * start button takes the place of the text. StartSelectedLevel then loads the scene that belongs
 * to selectedLevel. The builder wires these objects by hand, so the pointers are valid after Load.
 */
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "engine/ui/VideoPlayer.h"
#include "menus/PlayButton.h"

namespace rb::test {
namespace {

struct PlayButtonTest : MenuFixture {
  PlayButton* play = nullptr;
  SceneObject* panel = nullptr;
  SceneObject* text = nullptr;
  SceneObject* start = nullptr;
  VideoPlayer* video = nullptr;

  void SetUp() override {
    MenuFixture::SetUp();
    Register("Menu", [this](Scene& s) {
      panel = &s.CreateObject("LoadingPanel");
      text = &s.CreateObject("LoadingText", panel);
      video = &s.CreateObject("LoadingVideo", panel).AddComponent<VideoPlayer>("loading", 8);
      start = &s.CreateObject("StartButton", panel);
      start->SetActive(false);
      panel->SetActive(false);
      play = &s.CreateObject("PlayButton").AddComponent<PlayButton>();
      play->panelLoading = panel;
      play->textLoading = text;
      play->buttonStart = start;
      play->videoPlayer = video;
    });
    // Each level's scene is registered empty, because the tests look only at the name of the scene
    // that was reached.
    for (const char* level : PlayButton::kLevelScenes) Register(level, [](Scene&) {});
  }
};

TEST_F(PlayButtonTest, ChoosingLevelThreeStoresItAsksTwiceAndOffersTheStartAfterFiveSeconds) {
  Load("Menu");
  // Drops what was recorded up to here, so the exact comparison below covers the choice alone.
  events.clear();
  std::int64_t frame = engine.GetTime().FrameCount();
  play->LoadLevel3(3);
  EXPECT_EQ(play->selectedLevel, 3);
  EXPECT_EQ(prefs->GetInt("level", 0), 3);
  // The list has no "save" entry: choosing a level writes the value without asking the store to
  // save.
  EXPECT_EQ(events, std::vector<std::string>{"set level=3"});
  // Both requests carry the frame number taken before the call, so neither may wait for a later
  // frame.
  EXPECT_EQ(ads->interstitialFrames, (std::vector<std::int64_t>{frame, frame}));
  EXPECT_TRUE(panel->ActiveSelf());
  video->Play();
  // 4.9 s stop just short of the five second wait, and the 0.15 s below bring the total to 5.05 s,
  // just past it.
  engine.RunSeconds(4.9);
  EXPECT_FALSE(start->ActiveSelf());
  EXPECT_TRUE(text->ActiveSelf());
  engine.RunSeconds(0.15);
  EXPECT_TRUE(start->ActiveSelf());
  EXPECT_FALSE(text->ActiveSelf());
  EXPECT_FALSE(video->IsPlaying());
  play->StartSelectedLevel();
  engine.RunFrame(kFrame);
  EXPECT_EQ(SceneName(), "Game 3");
}

TEST_F(PlayButtonTest, TheWaitCountsGameTime) {
  Load("Menu");
  play->LoadLevel1(1);
  engine.GetTime().SetTimeScale(0.0f);
  // Frames at scale zero must use up none of the wait, so nearly the whole five seconds still have
  // to run afterwards.
  engine.RunFrames(600);
  EXPECT_FALSE(start->ActiveSelf());
  engine.GetTime().SetTimeScale(1.0f);
  engine.RunSeconds(5.05);
  EXPECT_TRUE(start->ActiveSelf());
}

TEST_F(PlayButtonTest, TheLastChoiceIsTheLevelStarted) {
  Load("Menu");
  play->LoadLevel1(1);
  engine.RunSeconds(2.0);
  // The second choice changes the level but does not put off the button: 2.0 + 3.05 = 5.05 s have
  // passed since the first choice, and only 3.05 s since this one.
  play->LoadLevel4(4);
  engine.RunSeconds(3.05);
  EXPECT_TRUE(start->ActiveSelf());  // the first wait is over
  play->StartSelectedLevel();
  engine.RunFrame(kFrame);
  EXPECT_EQ(SceneName(), "Game 4");
}

struct StartCase {
  int level;
  const char* scene;  // the scene loaded; "Menu" when nothing happens
};

class PlayButtonStart : public PlayButtonTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(PlayButtonStart, LoadsTheChosenLevelsSceneOrNothing) {
  Load("Menu");
  // Setting the field directly skips the advertisements and the wait, so the case tests nothing
  // but the mapping from number to scene.
  play->selectedLevel = GetParam().level;
  play->StartSelectedLevel();
  engine.RunFrame(kFrame);
  EXPECT_EQ(SceneName(), GetParam().scene);
  // Numbers outside 1 to 4 must be ignored without a log line, just as valid ones load without
  // one.
  EXPECT_TRUE(log.Lines().empty());
}

INSTANTIATE_TEST_SUITE_P(Levels, PlayButtonStart,
                         ::testing::Values(StartCase{0, "Menu"}, StartCase{1, "Game"}, StartCase{2, "Game 2"},
                                           StartCase{3, "Game 3"}, StartCase{4, "Game 4"}, StartCase{5, "Menu"},
                                           StartCase{-1, "Menu"}));

TEST_F(PlayButtonTest, LoadCurrentLevelAsksOnceAndLoadsAtOnce) {
  Load("Menu");
  play->LoadCurrentLevel("Game 2");
  EXPECT_EQ(ads->interstitials, 1);
  engine.RunFrame(kFrame);
  EXPECT_EQ(SceneName(), "Game 2");
}

TEST_F(PlayButtonTest, TheFirstFrameSetsTheEngineTimeScaleToOne) {
  engine.GetTime().SetTimeScale(0.0f);
  Load("Menu");
  EXPECT_EQ(engine.GetTime().TimeScale(), 1.0f);
  EXPECT_EQ(engine.Service<TimeScaleService>()->GetScale(), 1.0f);
}

TEST_F(PlayButtonTest, EscapeQuitsFromTheMenu) {
  Load("Menu");
  EXPECT_FALSE(engine.QuitRequested());
  TapEscape();
  EXPECT_TRUE(engine.QuitRequested());
}

}  // namespace
}  // namespace rb::test
