/*
 * Checks the per-frame state that Input keeps for keys, mouse buttons and touches. Events are
 * queued first and take effect in the next Update, which also ends the one-frame edges of the
 * frame before. Most tests write each frame's state as a short string and compare the whole
 * sequence at the end, so a wrong frame shows up beside its neighbours.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"

namespace rb {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct State : ::testing::Test {
  Input input;
  ScriptedInput script{input};
  void Frame() { input.Update(kFrame); }
  // "held down up" flags of a key this frame.
  std::string Key3(Key k) const {
    return std::string(input.GetKey(k) ? "H" : "-") + (input.GetKeyDown(k) ? "D" : "-") +
           (input.GetKeyUp(k) ? "U" : "-");
  }
  // The same three flags as Key3, for a mouse button.
  std::string Button3(int b) const {
    return std::string(input.GetMouseButton(b) ? "H" : "-") + (input.GetMouseButtonDown(b) ? "D" : "-") +
           (input.GetMouseButtonUp(b) ? "U" : "-");
  }
  // Lists the touches in the order Input holds them, as in "0moved 1stationary ", with a space
  // after each.
  std::string Touches() const {
    std::string out;
    for (const Touch& t : input.Touches()) out += std::to_string(t.fingerId) + TouchPhaseName(t.phase) + " ";
    return out;
  }
};

TEST_F(State, AKeyIsDownInItsFirstFrameHeldWhileHeldAndUpInTheFrameItIsReleased) {
  std::vector<std::string> seen;
  script.PressKey(Key::Escape);
  Frame();
  seen.push_back(Key3(Key::Escape));
  Frame();
  seen.push_back(Key3(Key::Escape));
  script.ReleaseKey(Key::Escape);
  Frame();
  seen.push_back(Key3(Key::Escape));
  Frame();
  seen.push_back(Key3(Key::Escape));
  // Pressed and released between two frames: both edges show, and it is not held.
  script.PressKey(Key::Escape);
  script.ReleaseKey(Key::Escape);
  Frame();
  // Both events fall into one Update, giving "-DU". Code that asks just whether the key is held
  // would miss this press.
  seen.push_back(Key3(Key::Escape));
  // A tap spreads over two frames.
  script.TapKey(Key::Escape);
  Frame();
  seen.push_back(Key3(Key::Escape));
  Frame();
  seen.push_back(Key3(Key::Escape));
  EXPECT_EQ(seen, (std::vector<std::string>{"HD-", "H--", "--U", "---", "-DU", "HD-", "--U"}));
  EXPECT_FALSE(input.PendingEvents());
}

TEST_F(State, MouseButtonsHaveTheSameEdges) {
  std::vector<std::string> seen;
  script.ClickButton(1);
  Frame();
  // Button 0 is written beside button 1 to show that the click does not leak into it.
  seen.push_back(Button3(1) + Button3(0));
  Frame();
  seen.push_back(Button3(1) + Button3(0));
  EXPECT_EQ(seen, (std::vector<std::string>{"HD----", "--U---"}));
  EXPECT_FALSE(input.GetMouseButton(7)) << "a button we do not have is never down";
}

TEST_F(State, TouchesGoThroughTheirPhasesOneFrameEach) {
  std::vector<std::string> seen;
  script.TouchDown(0, {100, 100});
  Frame();
  seen.push_back(Touches());
  script.TouchDown(1, {500, 100});
  Frame();
  seen.push_back(Touches());
  script.TouchMove(0, {110, 130});
  Frame();
  seen.push_back(Touches());
  // The change since the last frame: 110 - 100 and 130 - 100.
  EXPECT_EQ(input.FindTouch(0)->deltaPosition, glm::vec2(10, 30));
  script.TouchUp(0, {110, 130});
  Frame();
  seen.push_back(Touches());
  Frame();
  seen.push_back(Touches());
  // Down and up between two frames: the finger is seen going down, then coming up.
  script.TouchDown(2, {300, 300});
  // Unlike a key, a touch has one phase a frame, so the release waits: the finger reads began in
  // this frame and ended in the next, then leaves the list.
  script.TouchUp(2, {300, 300});
  Frame();
  seen.push_back(Touches());
  Frame();
  seen.push_back(Touches());
  Frame();
  seen.push_back(Touches());
  EXPECT_EQ(seen,
            (std::vector<std::string>{"0began ", "0stationary 1began ", "0moved 1stationary ", "0ended 1stationary ",
                                      "1stationary ", "1stationary 2began ", "1stationary 2ended ", "1stationary "}));
}

TEST_F(State, EventsCanWaitForALaterFrame) {
  // A delay of 2 lets two updates pass, and the press arrives with the third.
  input.Push(InputEvent::KeyPress(Key::Space), 2);
  Frame();
  Frame();
  EXPECT_FALSE(input.GetKey(Key::Space));
  Frame();
  EXPECT_TRUE(input.GetKeyDown(Key::Space));
}

TEST_F(State, LosingFocusReleasesEverythingHeld) {
  script.PressKey(Key::W);
  script.PressButton(0);
  script.TouchDown(0, {10, 10});
  script.SetStick(0, {1, 0});
  Frame();
  input.Push(InputEvent::LostFocus());
  Frame();
  // The key gets its up edge as in a normal release, so code waiting for one is not left hanging.
  EXPECT_EQ(Key3(Key::W), "--U");
  EXPECT_EQ(Button3(0), "--U");
  // A touch ends as canceled here and not as ended.
  EXPECT_EQ(Touches(), "0canceled ");
  EXPECT_EQ(input.GetAxisRaw("Horizontal"), 0.0f);
}

TEST(KeyNames, ScriptsNameKeysCaseInsensitivelyWithCommonAliases) {
  const std::pair<const char*, std::optional<Key>> cases[] = {
      {"Escape", Key::Escape}, {"escape", Key::Escape},     {"Esc", Key::Escape},     {"Return", Key::Enter},
      {"Alpha1", Key::Digit1}, {"7", Key::Digit7},          {"`", Key::Backquote},    {"F12", Key::F12},
      {"UpArrow", Key::Up},    {"GamepadA", Key::GamepadA}, {"Esc4pe", std::nullopt}, {"", std::nullopt},
      {"None", std::nullopt},
  };
  for (auto [name, key] : cases) EXPECT_EQ(KeyFromName(name), key) << name;
  // Each name must lead back to its own key, so two keys sharing a name would fail here.
  for (int k = 1; k < kKeyCount; ++k) EXPECT_EQ(KeyFromName(KeyName(static_cast<Key>(k))), static_cast<Key>(k));
}

TEST_F(State, AZeroScreenSizeIsHeldAtOnePixel) {
  input.SetScreenSize({0, 0});
  EXPECT_EQ(input.ScreenSize(), glm::vec2(1, 1));
}

}  // namespace
}  // namespace rb
