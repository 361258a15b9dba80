/*
 * Checks the table that ties actions to keys, mouse buttons, the wheel and pad buttons, first by
 * itself and then as Input uses it. The table is changed through Rebind, goes to JSON and back,
 * and takes effect once it is handed to Input with SetBindings. Keyboard with mouse and pad are
 * two separate columns, so a change in one leaves the other alone.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"
#include "engine/input/ScriptedInput.h"

namespace rb {
namespace {

constexpr auto kKeys = BindingDevice::KeyboardMouse;
constexpr auto kPad = BindingDevice::Pad;

TEST(InputBindings, TodaysKeysAreTheDefaults) {
  InputBindings b;
  struct Case {
    InputAction action;
    const char* keyboard;
    const char* pad;
  };
  const Case cases[] = {
      {InputAction::WalkForward, "W", "GamepadUp"},
      {InputAction::Attack, "MouseLeft", "GamepadRightTrigger"},
      {InputAction::Block, "MouseRight", "GamepadLeftTrigger"},
      {InputAction::Pause, "Escape", "GamepadStart"},
      {InputAction::LockOn, "Q", "GamepadRightShoulder"},
      {InputAction::ZoomIn, "WheelUp", "GamepadY"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(b.Get(c.action, kKeys).Name(), c.keyboard) << InputBindings::ActionName(c.action);
    EXPECT_EQ(b.Get(c.action, kPad).Name(), c.pad) << InputBindings::ActionName(c.action);
  }
  EXPECT_TRUE(b.IsDefault());
}

TEST(InputBindings, RebindingToAPressAnotherActionHasSwapsTheTwo) {
  InputBindings b;
  std::optional<InputAction> swapped;
  // J belongs to no action yet, so nothing is swapped and the optional stays empty.
  ASSERT_TRUE(b.Rebind(InputAction::Attack, kKeys, Binding::OfKey(Key::J), &swapped));
  EXPECT_FALSE(swapped);
  EXPECT_EQ(b.Get(InputAction::Attack, kKeys), Binding::OfKey(Key::J));
  // W walks forward; giving it to Attack hands J to walking forward.
  ASSERT_TRUE(b.Rebind(InputAction::Attack, kKeys, Binding::OfKey(Key::W), &swapped));
  ASSERT_TRUE(swapped);
  EXPECT_EQ(*swapped, InputAction::WalkForward);
  EXPECT_EQ(b.Get(InputAction::WalkForward, kKeys), Binding::OfKey(Key::J));
  // Each device keeps to its own: a pad button is not a keyboard binding, nor a key a pad one.
  EXPECT_FALSE(b.Rebind(InputAction::Attack, kKeys, Binding::OfKey(Key::GamepadA)));
  EXPECT_FALSE(b.Rebind(InputAction::Attack, kPad, Binding::OfMouse(0)));
  // The two refused calls changed nothing. The table differs from the defaults because of the
  // accepted ones before them.
  EXPECT_FALSE(b.IsDefault());
  b.Reset();
  EXPECT_TRUE(b.IsDefault());
}

TEST(InputBindings, SurviveTheFileAndABadEntryKeepsItsDefault) {
  InputBindings b;
  b.Rebind(InputAction::Block, kKeys, Binding::OfKey(Key::Space));
  b.Rebind(InputAction::LockOn, kPad, Binding::OfKey(Key::GamepadA));
  std::vector<std::string> problems;
  // Going through text, and not just a json value, shows that what is written can be parsed again.
  InputBindings back = InputBindings::FromJson(nlohmann::json::parse(b.ToJson().dump()), problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(back.ToJson(), b.ToJson());

  back = InputBindings::FromJson(nlohmann::json::parse(R"({"Attack": {"keyboard": "Nope"}, "Dance": {"pad": "GamepadA"},
          "Block": {"pad": "MouseLeft"}, "Pause": {"keyboard": "P"}, "ZoomIn": {"keyboard": "P"}, "Walk": 3})"),
                                 problems);
  // Pause is the one entry accepted. The other five each add a problem: an unknown key, an unknown
  // action, a mouse button for the pad, a key already taken, and a number where an object belongs.
  // The list was empty before this call, so the count is this call's own.
  ASSERT_EQ(problems.size(), 5u);
  // A nlohmann object keeps its keys sorted by name, so Attack comes first whatever the order in
  // the text.
  EXPECT_NE(problems[0].find("\"bindings.Attack.keyboard\" is \"Nope\""), std::string::npos) << problems[0];
  EXPECT_EQ(back.Get(InputAction::Attack, kKeys).Name(), "MouseLeft");
  EXPECT_EQ(back.Get(InputAction::Pause, kKeys).Name(), "P");
  EXPECT_EQ(back.Get(InputAction::ZoomIn, kKeys).Name(), "WheelUp") << "P was taken";
  InputBindings::FromJson(nlohmann::json::array(), problems);
  // Problems are appended to the caller's list, so the newest is at the back.
  EXPECT_EQ(problems.back(), "\"bindings\" should be an object of actions");
}

TEST(InputBindings, PadButtonsGoByThePadsOwnNames) {
  struct Case {
    Key key;
    PadStyle style;
    const char* label;
  };
  const Case cases[] = {
      {Key::GamepadA, PadStyle::Xbox, "A"},
      {Key::GamepadA, PadStyle::PlayStation, "Cross"},
      {Key::GamepadA, PadStyle::Nintendo, "B"},
      {Key::GamepadRightTrigger, PadStyle::Xbox, "RT"},
      {Key::GamepadLeftTrigger, PadStyle::PlayStation, "L2"},
      {Key::GamepadStart, PadStyle::Nintendo, "+"},
  };
  for (const Case& c : cases) EXPECT_EQ(Binding::OfKey(c.key).Label(c.style), c.label) << KeyName(c.key);
  // A keyboard key has the same label whatever the pad style.
  EXPECT_EQ(Binding::OfKey(Key::LeftShift).Label(PadStyle::Xbox), "LeftShift");
  // Wheel bindings are told apart by sign: -1 is down.
  EXPECT_EQ(Binding::FromName("WheelDown"), Binding::OfWheel(-1));
}

// Actions are read from the state that the last Update left, so each test queues its events, runs
// a frame and then asks.
struct Actions : ::testing::Test {
  Input input;
  ScriptedInput script{input};
  void Frame() { input.Update(1.0 / 60.0); }
};

TEST_F(Actions, FollowTheBindingsOnBothDevices) {
  InputBindings b;
  b.Rebind(InputAction::Attack, kKeys, Binding::OfKey(Key::J));
  b.Rebind(InputAction::WalkForward, kKeys, Binding::OfKey(Key::I));
  input.SetBindings(b);
  // The left button is the default for Attack, which has just moved to J.
  script.ClickButton(0);
  Frame();
  EXPECT_FALSE(input.GetActionDown(InputAction::Attack)) << "the left button no longer attacks";
  script.PressKey(Key::J);
  script.PressKey(Key::GamepadLeftTrigger);
  Frame();
  EXPECT_TRUE(input.GetActionDown(InputAction::Attack));
  EXPECT_TRUE(input.GetActionDown(InputAction::Block)) << "the pad keeps its own";
  // Walking follows the bound key; the arrows walk whatever the bindings say.
  script.PressKey(Key::I);
  Frame();
  EXPECT_EQ(input.GetAxisRaw("Vertical"), 1.0f);
  script.ReleaseKey(Key::I);
  script.PressKey(Key::W);
  Frame();
  // W lost its meaning when WalkForward moved to I, so holding it moves nothing.
  EXPECT_EQ(input.GetAxisRaw("Vertical"), 0.0f);
  script.PressKey(Key::Up);
  Frame();
  EXPECT_EQ(input.GetAxisRaw("Vertical"), 1.0f);
  // While a new key is being chosen, nothing counts as an action.
  input.SetActionsSuppressed(true);
  // J is still held from above, and no frame has run since the call, so suppression acts on the
  // read itself and not on the next Update.
  EXPECT_FALSE(input.GetAction(InputAction::Attack));
  EXPECT_EQ(input.GetAxisRaw("Vertical"), 1.0f) << "the arrows are no binding";
}

TEST_F(Actions, ZoomComesFromTheWheelOrFromHeldKeys) {
  script.Scroll(2.0f);
  Frame();
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), 2.0f * Input::kWheelAxisPerNotch);
  InputBindings b;
  b.Rebind(InputAction::ZoomIn, kKeys, Binding::OfKey(Key::Equals));
  input.SetBindings(b);
  script.Scroll(2.0f);
  script.PressKey(Key::Equals);
  Frame();
  // Two notches up and the held key arrive in the same frame, and the key's fixed amount alone
  // counts.
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), Input::kZoomAxisPerFrame) << "the wheel up no longer zooms";
  script.ReleaseKey(Key::Equals);
  script.Scroll(-1.0f);
  Frame();
  // Just zooming in was rebound, so a notch down still works and counts as negative.
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), -Input::kWheelAxisPerNotch);
}

TEST_F(Actions, TheSavedStateCarriesTheBindingsAndAnOlderOneMeansTodaysKeys) {
  InputBindings b;
  b.Rebind(InputAction::Attack, kKeys, Binding::OfKey(Key::J));
  input.SetBindings(b);
  input.SetLookInversion(false, true);
  nlohmann::json state = input.SaveState();
  Input other;
  std::string error;
  ASSERT_TRUE(other.LoadState(state, error)) << error;
  EXPECT_EQ(other.Bindings().Get(InputAction::Attack, kKeys), Binding::OfKey(Key::J));
  EXPECT_TRUE(other.InvertY());
  state.erase("bindings");
  ASSERT_TRUE(other.LoadState(state, error)) << error;
  // This Input already had J on Attack from the first load. A state without bindings puts the
  // defaults back and does not leave the old table in place.
  EXPECT_TRUE(other.Bindings().IsDefault());
  state["bindings"] = {{"Attack", {{"keyboard", "Nope"}}}};
  // FromJson reports a bad entry and carries on with the default, but a saved state with the same
  // entry fails to load as a whole.
  EXPECT_FALSE(other.LoadState(state, error));
  EXPECT_NE(error.find("bindings"), std::string::npos) << error;
}

}  // namespace
}  // namespace rb
