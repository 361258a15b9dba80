// The keys, the pad and the pointer as a player meets them: focus that stays on what can be reached,
// Escape as "back", and panels that pop up in the middle of a fight.
#include <gtest/gtest.h>

#include <set>

#include "MenuWorld.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "menus/PlayButton.h"
#include "platform/SimulatedAdService.h"

namespace rb::test {
namespace {

// Adds focus helpers to MenuWorld. They look up the scene's EventSystem on each call and keep no
// pointer to it, because a scenario step may have loaded another scene in between.
struct PanelInput : MenuWorld {
  EventSystem& Events() { return Current().System<EventSystem>(); }
  // An empty string means that nothing has the focus.
  std::string Focused() {
    Selectable* s = Events().Selected();
    return s ? s->Object().Name() : std::string();
  }
  // Every control the arrows reach from the first one, trying each direction from each control found.
  std::set<std::string> Reachable() {
    // Controls are told apart by name, so two with the same name count as one. The set stays empty
    // when the first arrow finds nothing to focus. The walk moves the focus and does not put it
    // back, so a test that cares about the focus has to read it beforehand.
    std::set<std::string> seen;
    std::vector<Selectable*> todo;
    // Clearing the focus makes the result independent of the keys pressed earlier in the test.
    Events().SetSelected(nullptr);
    Events().Navigate({0, -1});  // nothing focused: the first control
    if (Selectable* s = Events().Selected()) todo.push_back(s);
    while (!todo.empty()) {
      Selectable* from = todo.back();
      todo.pop_back();
      if (!seen.insert(from->Object().Name()).second) continue;
      for (glm::ivec2 d : {glm::ivec2(0, 1), glm::ivec2(0, -1), glm::ivec2(1, 0), glm::ivec2(-1, 0)}) {
        // Put back before each direction, since the previous Navigate() may have moved the
        // selection elsewhere.
        Events().SetSelected(from);
        Events().Navigate(d);
        if (Selectable* to = Events().Selected(); to && to != from) todo.push_back(to);
      }
    }
    return seen;
  }
  Input& In() { return *engine.Service<Input>(); }
};

TEST_F(PanelInput, TheKeysReachNoLockedLevelAndALevelOnceUnlocked) {
  // Down, Left, Left, Enter used to choose locked level 2 and start it without an advertisement.
  ASSERT_EQ(Play(R"({"ads": {"rewarded": "closed"}, "steps": [
    {"frames": 2}, {"key": "Down"}, {"key": "Left"}, {"key": "Left"}, {"key": "Enter"}, {"frames": 2},
    {"expect": {"not": {"field": ["PlayButton", "PlayButton.selectedLevel", 2]}}}]})"),
            "");
  // The four keys above try one path; this tries the arrows from each control found, so a locked
  // level reached by another route fails too.
  std::set<std::string> reached = Reachable();
  EXPECT_TRUE(reached.count("LevelButton1"));
  EXPECT_TRUE(reached.count("UnlockButton2"));  // the lock's own button is the way in
  for (const char* locked : {"LevelButton2", "LevelButton3", "LevelButton4"}) EXPECT_FALSE(reached.count(locked));

  // The lock opens: its level can be chosen with the keys.
  SimulatedAdService* ads = engine.Service<SimulatedAdService>();
  // Play() set the rewarded advertisement to "closed". The script is swapped in the running
  // service, and Continue() then goes on in the same scene, so the same lock that would have
  // stayed shut now opens.
  AdScript script;
  script.rewarded = AdScript::Rewarded::Reward;
  ads->SetScript(script);
  ASSERT_EQ(Continue(R"({"steps": [{"click": "UnlockButton2"}, {"frames": 3},
    {"expect": {"not": {"active": "LevelLock2"}}}]})"),
            "");
  // Walked again because the open lock changes what can be focused. Level 3 must still be missing:
  // the reward opens the one lock that was clicked.
  reached = Reachable();
  EXPECT_TRUE(reached.count("LevelButton2"));
  EXPECT_FALSE(reached.count("LevelButton3"));
}

// The sound preference staying true and the chosen level staying 1 show that neither the arrows
// nor Enter acted on the menu behind the panel.
TEST_F(PanelInput, KeysUnderTheLoadingPanelDoNotReachTheMenu) {
  // Enter on the focused sound button used to toggle it behind the panel.
  ASSERT_EQ(Play(R"({"ads": {"interstitial": "unavailable"}, "steps": [
    {"frames": 2}, {"click": "LevelButton1"}, {"expect": {"active": "LoadingPanel"}},
    {"key": "Down"}, {"key": "Right"}, {"key": "Up"}, {"key": "Left"}, {"key": "Enter"}, {"frames": 2},
    {"expect": {"pref": ["sound", true]}},
    {"expect": {"field": ["PlayButton", "PlayButton.selectedLevel", 1]}}]})"),
            "");
  // Read before Reachable(), which changes the focus.
  EXPECT_EQ(Focused(), "");
  EXPECT_TRUE(Reachable().empty());  // nothing to move to until Start shows
  // Start is the panel's one control: an arrow finds it, Enter starts the level.
  EXPECT_EQ(Continue(R"({"steps": [{"seconds": 5.1}, {"expect": {"active": "StartButton"}},
    {"key": "Down"}, {"key": "Enter"}, {"until": {"scene": "Game"}, "timeout": 5}]})"),
            "");
}

TEST_F(PanelInput, EscapeClosesWhatIsOpenBeforeItAsksToQuit) {
  // Each Escape may undo one thing: first the dropdown's list, then the erase question, then the
  // loading of a level, which also sets the chosen level back to 0. The six seconds outlast the
  // roughly five that Start needs to appear, so a countdown still running after the cancel would
  // show itself. With nothing left open, Escape brings up the quit question and a second one
  // withdraws it.
  ASSERT_EQ(Play(R"({"ads": {"interstitial": "unavailable"}, "steps": [
    {"frames": 2},
    {"click": "GraphicsDropdown"}, {"expect": {"active": "Dropdown List"}},
    {"key": "Escape"}, {"frames": 1}, {"expect": {"not": {"active": "Dropdown List"}}},
    {"click": "EraseProgressButton"}, {"expect": {"active": "EraseConfirmPanel"}},
    {"key": "Escape"}, {"expect": {"not": {"active": "EraseConfirmPanel"}}},
    {"click": "LevelButton1"}, {"key": "Escape"},
    {"expect": {"not": {"active": "LoadingPanel"}}},
    {"expect": {"field": ["PlayButton", "PlayButton.selectedLevel", 0]}},
    {"seconds": 6}, {"expect": {"not": {"active": "LoadingPanel"}}},
    {"expect": {"not": {"active": "QuitConfirmPanel"}}},
    {"key": "Escape"}, {"expect": {"active": "QuitConfirmPanel"}},
    {"key": "Escape"}, {"expect": {"not": {"active": "QuitConfirmPanel"}}}]})"),
            "");
  // Raising and dismissing the question must not count as a request to quit.
  EXPECT_FALSE(engine.QuitRequested());
  // Asked again, Enter (its quit button has the focus) quits.
  ASSERT_EQ(Continue(R"({"steps": [{"key": "Escape"}, {"expect": {"active": "QuitConfirmPanel"}}, {"key": "Enter"}]})"),
            "");
  // Quitting is a flag on the engine, so the test can read it after the steps have run.
  EXPECT_TRUE(engine.QuitRequested());
}

TEST_F(PanelInput, ALevelChosenAgainAfterEscapeStartsItsLoadingOver) {
  // The first choice is carried on until Start shows, then cancelled. The second must begin from
  // the loading text with the video playing, not from the finished state the first one left.
  ASSERT_EQ(Play(R"({"ads": {"interstitial": "unavailable"}, "steps": [
    {"frames": 2}, {"click": "LevelButton1"}, {"seconds": 5.1}, {"expect": {"active": "StartButton"}},
    {"key": "Escape"}, {"click": "LevelButton1"},
    {"expect": {"active": "LoadingText"}}, {"expect": {"not": {"active": "StartButton"}}},
    {"expect": {"field": ["LoadingVideo", "VideoPlayer.isPlaying", true]}}]})"),
            "");
}

TEST_F(PanelInput, OnATouchDeviceEscapeQuitsTheMenuAtOnce) {
  ASSERT_EQ(Play(R"({"mobile": true, "steps": [{"frames": 2}, {"key": "Escape"}]})"), "");
  EXPECT_TRUE(engine.QuitRequested());
  // The panel exists on a touch device as well, but must not have been opened on the way out.
  EXPECT_FALSE(Current().FindAny("QuitConfirmPanel")->ActiveSelf());
}

TEST_F(PanelInput, ARewardedAdvertisementWithoutItsRewardSaysSoAndChangesNothing) {
  // No advertisement at all and one closed early must look the same to the player, so both go
  // through the same steps.
  for (const char* outcome : {"unavailable", "closed"}) {
    SCOPED_TRACE(outcome);
    // The outcome is spliced into the JSON between quotes. BonusButton is clicked soon after the
    // notice appears, which also shows that the notice does not cover the menu. The 3.5 s wait is
    // for the notice to go away by itself.
    ASSERT_EQ(Play(R"({"ads": {"rewarded": ")" + std::string(outcome) + R"("}, "steps": [
      {"frames": 2}, {"click": "UnlockButton2"}, {"frames": 2},
      {"expect": {"active": "AdUnavailableNotice"}},
      {"expect": {"active": "LevelLock2"}}, {"expect": {"not": {"active": "AdLoadingPanel"}}},
      {"expect": {"pref": ["unlock_level_2", null]}},
      {"click": "BonusButton"}, {"frames": 2}, {"expect": {"text": ["MoneyText", "0"]}},
      {"seconds": 3.5}, {"expect": {"not": {"active": "AdUnavailableNotice"}}}]})"),
              "");
  }
  // A reward that comes says nothing.
  ASSERT_EQ(Play(R"({"ads": {"rewarded": "reward"}, "steps": [
    {"frames": 2}, {"click": "UnlockButton2"}, {"frames": 2}, {"expect": {"not": {"active": "AdUnavailableNotice"}}},
    {"expect": {"not": {"active": "LevelLock2"}}}]})"),
            "");
}

TEST_F(PanelInput, InterstitialsAskedWithinTheCooldownAreCappedAndTraced) {
  engine.GetTrace().KeepInMemory(true);  // a scenario run itself keeps no records
  // Lists how the interstitial requests ended, in order. The "requested" records are left out, as
  // they mark the asking and not the result.
  auto outcomes = [this] {
    std::vector<std::string> out;
    for (const auto& r : engine.GetTrace().Records())
      if (r["type"] == "ad.interstitial" && r["outcome"] != "requested") out.push_back(r["outcome"]);
    return out;
  };
  // Choosing a level asks twice in one frame: one is shown, the other capped.
  ASSERT_EQ(Play(R"({"ads": {"interstitial": "shown"}, "steps": [{"frames": 2}, {"click": "LevelButton1"},
    {"frames": 2}, {"key": "Escape"}, {"click": "LevelButton1"}, {"frames": 2}]})"),
            "");
  // Two choices with two requests each make four outcomes. The first request is shown and its twin
  // in the same frame is capped. The second choice comes a few frames later, still within the
  // cooldown, so both of its requests are capped.
  EXPECT_EQ(outcomes(), (std::vector<std::string>{"shown", "capped", "capped", "capped"}));
}

// Runs on the content's own levels, with their fighters and end panels. The flag is set in SetUp()
// because Install() reads it once, on the first Play(); setting it later would change nothing.
struct EndPanelInput : PanelInput {
  void SetUp() override { realContent = true; }
};

// Both clicks go to the same point. The early one must leave the panel standing for a full second,
// and the later one must close it, which proves that the button really was under the first click.
TEST_F(EndPanelInput, AClickAsTheLosePanelAppearsPressesNothingAndTheCursorComesOutAtTheCentre) {
  // The lose panel's Restart button sits at (750, 410) on a 1920x1080 screen.
  ASSERT_EQ(Play(R"({"ads": {"interstitial": "unavailable"}, "scene": "Game", "steps": [
    {"until": {"active": "SecondPanel"}, "timeout": 10},
    {"console": "damage Player 1000"},
    {"until": {"active": "PanelLose"}, "timeout": 10},
    {"mouse": {"move": [750, 410], "button": 0}},
    {"seconds": 1},
    {"expect": {"active": "PanelLose"}}]})"),
            "");
  // A deliberate click after the panel has settled restarts the level.
  ASSERT_EQ(Continue(R"({"steps": [{"mouse": {"move": [750, 410], "button": 0}},
    {"until": {"not": {"active": "PanelLose"}}, "timeout": 5}]})"),
            "");
}

TEST_F(EndPanelInput, InTheFightTheArrowsWalkAndEnterPressesNoneOfTheHudsButtons) {
  // The arrows used to move a focus ring onto the pause button, and Enter then paused the match.
  for (const char* touch : {"false", "true"}) {
    SCOPED_TRACE(touch);
    // The touch value is spliced in without quotes, so the JSON gets a true or false and not a
    // string.
    ASSERT_EQ(Play(R"({"mobile": )" + std::string(touch) + R"(, "scene": "Game", "steps": [
      {"until": {"active": "SecondPanel"}, "timeout": 10}, {"seconds": 4},
      {"key": "Left"}, {"key": "Up"}, {"key": "Right"}, {"key": "Down"}, {"key": "Enter"}, {"frames": 3},
      {"expect": {"not": {"active": "PauseMenu"}}}]})"),
              "");
    // A closed pause menu is not enough, since Enter could have landed on a harmless control. No
    // control may have taken the focus at all.
    EXPECT_EQ(Focused(), "");
  }
}

TEST_F(EndPanelInput, TheFreedCursorIsVisibleAtTheCentreOverNoButton) {
  // The panel is checked to be absent before the damage, so the wait that follows cannot be met by
  // one that was there from the start.
  ASSERT_EQ(Play(R"({"ads": {"interstitial": "unavailable"}, "scene": "Game", "steps": [
    {"until": {"active": "SecondPanel"}, "timeout": 10},
    {"expect": {"not": {"active": "PanelLose"}}},
    {"console": "damage Player 1000"},
    {"until": {"active": "PanelLose"}, "timeout": 10}, {"frames": 1}]})"),
            "");
  EXPECT_TRUE(In().CursorVisible());
  EXPECT_NE(In().CursorLock(), CursorLockMode::Locked);
  // On a 1920x1080 screen this is (960, 540).
  EXPECT_EQ(In().MousePosition(), In().ScreenSize() * 0.5f);
  RaycastHit hit = Events().Raycast(In().MousePosition());
  // The ray has to hit something, as the next line reads the object. What it hits must not itself
  // be a control, so a click made in haste at the centre presses nothing.
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.object->GetComponent<Selectable>(), nullptr) << hit.object->Path();
}

TEST_F(EndPanelInput, TheEndPanelsCursorStaysFreeAfterAPauseDuringTheMatchAndOnThePanel) {
  // Killing either fighter ends the match, and both end panels have to keep the cursor free.
  for (const char* kill : {"damage Player 1000", "damage Ai 1000"}) {
    SCOPED_TRACE(kill);
    // The opponent's death leads to the win panel, the player's to the lose panel.
    std::string panel = std::string(kill) == "damage Ai 1000" ? "PanelWin" : "PanelLose";
    // One pause is opened and closed before the match ends, so whatever closing it does to the
    // cursor must not carry over to the end panel.
    ASSERT_EQ(Play(R"({"ads": {"interstitial": "unavailable"}, "scene": "Game", "steps": [
      {"until": {"active": "SecondPanel"}, "timeout": 10},
      {"key": "Escape"}, {"frames": 2}, {"key": "Escape"}, {"frames": 2},
      {"console": ")" +
                   std::string(kill) + R"("},
      {"until": {"active": ")" +
                   panel + R"("}, "timeout": 10}, {"frames": 2}]})"),
              "");
    EXPECT_TRUE(In().CursorVisible());
    EXPECT_EQ(In().CursorLock(), CursorLockMode::None);
    // The second pause lies over the end panel itself. Closing it must not lock the cursor again,
    // as the panel's buttons still need it.
    ASSERT_EQ(Continue(R"({"steps": [{"key": "Escape"}, {"expect": {"active": "PauseMenu"}}, {"key": "Escape"},
      {"frames": 2}]})"),
              "");
    EXPECT_TRUE(In().CursorVisible());
    EXPECT_EQ(In().CursorLock(), CursorLockMode::None);
    // And its buttons take a click.
    ASSERT_EQ(Continue(R"({"steps": [{"click": "MenuButton"}, {"until": {"scene": "Menu"}, "timeout": 5}]})"), "");
  }
}

TEST_F(EndPanelInput, TheFirstMatchNamesTheControlsOfTheDeviceInUseDuringTheCountdown) {
  ASSERT_EQ(Play(R"({"scene": "Game", "steps": [{"frames": 2},
    {"expect": {"text": ["ControlsHintText", "WASD:\u00a0move · Mouse:\u00a0look · Left button:\u00a0attack · Right button:\u00a0block · Esc:\u00a0pause"]}},
    {"key": "GamepadA"}, {"frames": 1},
    {"expect": {"field": ["ControlsHint", "ControlsHint.key", "hud.controls.gamepad"]}},
    {"until": {"active": "SecondPanel"}, "timeout": 10}, {"expect": {"not": {"active": "ControlsHint"}}}]})"),
            "");
  // No press is needed here: on a touch device the hint starts out with the touch text.
  ASSERT_EQ(Play(R"({"mobile": true, "scene": "Game", "steps": [{"frames": 2},
    {"expect": {"field": ["ControlsHint", "ControlsHint.key", "hud.controls.touch"]}}]})"),
            "");
  // Once a level has been won the hint stays away.
  ASSERT_EQ(Play(R"({"prefs": {"levelup": {"int": 2}, "levelup_points": {"int": 0}}, "scene": "Game", "steps": [
    {"frames": 2}, {"expect": {"active": "TimerPanel"}}, {"expect": {"not": {"active": "ControlsHint"}}}]})"),
            "");
}

// Keys bound elsewhere than today's are named as bound: four letters run together, other keys with
// slashes, the mouse's buttons in the language's words, a pad's buttons by that pad's names.
TEST_F(EndPanelInput, TheControlsHintNamesTheKeysAsBound) {
  struct Case {
    const char* what;
    const char* language;
    // Holds just the changes for the case. An empty list leaves the default bindings.
    std::vector<std::pair<InputAction, Binding>> keyboard;
    std::vector<std::pair<InputAction, Binding>> pad;
    PadStyle style;
    const char* device;  // the press that makes it the device in use
    const char* text;
  };
  // The swap case rebinds Attack alone to the right button, yet expects Block on the left one, so
  // Rebind() has to give the displaced action the freed button. In the second case only a walking
  // key and Pause change, but the mouse buttons are spelled out longer too: "Left mouse button" in
  // place of "Left button".
  const Case cases[] = {
      {"today's keys",
       "English",
       {},
       {},
       PadStyle::Xbox,
       "W",
       "WASD:\u00a0move · Mouse:\u00a0look · Left button:\u00a0attack · Right button:\u00a0block · Esc:\u00a0pause"},
      {"an arrow among the walking keys",
       "English",
       {{InputAction::WalkForward, Binding::OfKey(Key::Up)}, {InputAction::Pause, Binding::OfKey(Key::P)}},
       {},
       PadStyle::Xbox,
       "W",
       "Up/A/S/D:\u00a0move · Mouse:\u00a0look · Left mouse button:\u00a0attack · Right mouse button:\u00a0block · "
       "P:\u00a0pause"},
      {"attack and block swapped, in Russian",
       "Russian",
       {{InputAction::Attack, Binding::OfMouse(1)}},
       {},
       PadStyle::Xbox,
       "W",
       "WASD\u00a0—\u00a0ходьба · Мышь\u00a0—\u00a0обзор · Правая кнопка мыши\u00a0—\u00a0удар · Левая кнопка "
       "мыши\u00a0—\u00a0блок · Escape\u00a0—\u00a0пауза"},
      {"a pad's attack on its face button",
       "English",
       {},
       {{InputAction::Attack, Binding::OfKey(Key::GamepadA)}},
       PadStyle::Xbox,
       "GamepadB",
       "Left stick:\u00a0move · Right stick:\u00a0look · A:\u00a0attack · LT:\u00a0block · Menu:\u00a0pause"},
      {"today's buttons on another maker's pad",
       "English",
       {},
       {},
       PadStyle::PlayStation,
       "GamepadB",
       "Left stick:\u00a0move · Right stick:\u00a0look · R2:\u00a0attack · L2:\u00a0block · Options:\u00a0pause"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The scene is started anew for each case, because the language is set at the start and the
    // hint shows during the countdown.
    ASSERT_EQ(
        Play(std::string(R"({"systemLanguage": ")") + c.language + R"(", "scene": "Game", "steps": [{"frames": 2}]})"),
        "");
    // Built from the defaults each time, so no change leaks in from the case before.
    InputBindings bindings;
    for (const auto& [action, binding] : c.keyboard) bindings.Rebind(action, BindingDevice::KeyboardMouse, binding);
    for (const auto& [action, binding] : c.pad) bindings.Rebind(action, BindingDevice::Pad, binding);
    // Set while the level is already running, so the hint has to follow bindings that change under
    // it.
    In().SetBindings(bindings);
    In().SetPadStyle(c.style);
    // The press comes after the bindings and pad style are in place, and one frame is left for the
    // text to update. EXPECT lets the remaining cases run after a mismatch.
    EXPECT_EQ(Continue(std::string(R"({"steps": [{"key": ")") + c.device + R"("}, {"frames": 1},
      {"expect": {"text": ["ControlsHintText", ")" +
                       c.text + R"("]}}]})"),
              "");
  }
}

TEST_F(EndPanelInput, TheHealthNumberUsesTheLanguagesDecimalSeparatorAndStopsAtZero) {
  // Health starts at 100, so 7.5 damage leaves 92.5, written "92,5" in Russian. A further 1000
  // would take it to -907.5, but the label must read "0".
  ASSERT_EQ(Play(R"({"systemLanguage": "Russian", "scene": "Game", "steps": [
    {"until": {"active": "SecondPanel"}, "timeout": 10},
    {"console": "damage Player 7.5"}, {"expect": {"text": ["HPText", "92,5"]}},
    {"console": "damage Player 1000"}, {"expect": {"text": ["HPText", "0"]}}]})"),
            "");
}

}  // namespace
}  // namespace rb::test
