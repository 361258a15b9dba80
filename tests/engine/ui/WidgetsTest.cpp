/*
 * Drives the UI widgets with a scripted pointer and checks what their listeners hear and what they
 * show. A test builds its own canvas through Load, fetches the widget by name, then sends pointer
 * events through the EventSystem or sets values directly and reads the outcome back. Pointer calls
 * act at once, so results are checked right after them; Frame is run where something waits for the
 * end of a frame or for game time to pass. Listeners capture the test's locals by reference, so
 * they must be called while those locals are alive.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiTestContext.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/PointerRelay.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/VideoPlayer.h"

namespace rb::test {
namespace {

using Strings = std::vector<std::string>;
using Widgets = UiTest;

// A behaviour that wires a button at run time, as game code does.
class Wirer : public Behaviour {
  RB_BEHAVIOUR(Wirer)
 public:
  explicit Wirer(Strings& calls) : calls(calls) {}
  // The Wirer is passed as the listener's owner, which is what lets the event drop the call once
  // the Wirer is destroyed. The tag is captured by copy because the listener outlives this call.
  void Wire(Button& b, std::string tag) {
    b.OnClick().AddListener(*this, [this, tag] { calls.push_back(tag); });
  }
  Strings& calls;
};

TEST_F(Widgets, PersistentListenersSurviveRemoveRuntimeListenersAndRunFirst) {
  Strings calls;
  Load([&](Scene& s) {
    Button& b = CreateButton(CreateCanvas(s, "Canvas"), "Buy", {}, "Buy");
    b.OnClick().AddPersistentListener([&] { calls.push_back("scene"); });
    s.CreateObject("Shop").AddComponent<Wirer>(calls);
  });
  Button& button = *Get("Buy").GetComponent<Button>();
  button.OnClick().AddListener([&] { calls.push_back("runtime 1"); });
  Get("Shop").GetComponent<Wirer>()->Wire(button, "shop");
  // Added after "runtime 1" and "shop" but expected before both: persistent listeners run first as
  // a group, and each group keeps the order in which it was added.
  button.OnClick().AddPersistentListener([&] { calls.push_back("scene 2"); });
  Tap(CenterOf("Buy"));
  EXPECT_EQ(calls, (Strings{"scene", "scene 2", "runtime 1", "shop"}));

  calls.clear();
  button.OnClick().RemoveRuntimeListeners();
  Get("Shop").GetComponent<Wirer>()->Wire(button, "shop again");
  Tap(CenterOf("Buy"));
  EXPECT_EQ(calls, (Strings{"scene", "scene 2", "shop again"}));

  // A listener whose owner is gone is skipped, not called into freed memory.
  calls.clear();
  CurrentScene().Destroy(Get("Shop"));
  Frame();
  Tap(CenterOf("Buy"));
  EXPECT_EQ(calls, (Strings{"scene", "scene 2"}));
  EXPECT_EQ(button.OnClick().RuntimeListenerCount(), 0);
}

TEST_F(Widgets, AListenerMayRewireTheButtonWhileItRuns) {
  int first = 0, second = 0;
  Load([](Scene& s) { CreateButton(CreateCanvas(s, "Canvas"), "B", {}, "B"); });
  Button& b = *Get("B").GetComponent<Button>();
  // The listener removes itself and then still reads its captures to add the next one, so the
  // event has to keep the running function alive until it returns.
  b.OnClick().AddListener([&] {
    ++first;
    b.OnClick().RemoveRuntimeListeners();
    b.OnClick().AddListener([&] { ++second; });
  });
  Tap(CenterOf("B"));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0) << "a listener added during the click waits for the next one";
  Tap(CenterOf("B"));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST_F(Widgets, AButtonClicksOnlyWhenInteractableAndTintsItsStates) {
  int clicks = 0;
  Load([&](Scene& s) {
    CreateButton(CreateCanvas(s, "Canvas"), "B", {}, "B").OnClick().AddPersistentListener([&] { ++clicks; });
  });
  Button& b = *Get("B").GetComponent<Button>();
  Image& img = *Get("B").GetComponent<Image>();
  const ColorBlock& c = b.Colors();
  glm::vec2 at = CenterOf("B");
  EXPECT_EQ(img.Tint(), c.normal);
  Events().UpdateHover(at, true);
  EXPECT_EQ(img.Tint(), c.highlighted);
  Events().PointerDown(-1, at);
  EXPECT_EQ(img.Tint(), c.pressed);
  Events().PointerUp(-1, at);
  EXPECT_EQ(img.Tint(), c.highlighted);
  Events().UpdateHover({0, 0}, true);
  EXPECT_EQ(img.Tint(), c.normal);
  EXPECT_EQ(clicks, 1);

  Tap(at, -2);  // the right button does not click
  EXPECT_EQ(clicks, 1);
  b.SetInteractable(false);
  EXPECT_EQ(img.Tint(), c.disabled);
  Tap(at);
  EXPECT_EQ(clicks, 1);
  img.SetColor({1, 0, 0, 1});
  EXPECT_EQ(img.DisplayedColor(), glm::vec4(1, 0, 0, 1) * c.disabled) << "the tint multiplies the game's colour";
  b.SetInteractable(true);
  Get("B").SetActive(false);
  Tap(at);
  EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, ASliderHoldsItsValueInRangeAndReportsOnlyRealChanges) {
  Load([](Scene& s) {
    CreateSlider(CreateCanvas(s, "Canvas"), "S", RectSpec::At({0, 0}, {100, 100}, {1000, 40}), 0, 10, 5);
  });
  Slider& slider = *Get("S").GetComponent<Slider>();
  std::vector<float> events;
  slider.OnValueChanged().AddListener([&](float v) { events.push_back(v); });
  struct Case {
    float set;
    bool whole;
    float expected;
  };
  // Each row starts from the value the row before it left, so the order matters: the second 7.5
  // changes nothing, and NAN after 42 leaves the 10 that 42 was cut to. Seven rows therefore give
  // five events.
  const Case cases[] = {
      {7.5f, false, 7.5f}, {7.5f, false, 7.5f}, {-3, false, 0},  {42, false, 10},
      {NAN, false, 10},    {2.4f, true, 2},     {2.6f, true, 3},
  };
  std::vector<float> expectedEvents;
  float last = slider.Value();
  for (const Case& c : cases) {
    slider.SetWholeNumbers(c.whole);
    // The switch to whole numbers could move the value by itself, so that change is recorded apart
    // from the one SetValue makes.
    if (slider.Value() != last) expectedEvents.push_back(slider.Value());
    last = slider.Value();
    slider.SetValue(c.set);
    EXPECT_FLOAT_EQ(slider.Value(), c.expected) << c.set;
    if (slider.Value() != last) expectedEvents.push_back(slider.Value());
    last = slider.Value();
  }
  EXPECT_EQ(events, expectedEvents);
  EXPECT_EQ(events, (std::vector<float>{7.5f, 0, 10, 2, 3}));

  events.clear();
  slider.SetValueWithoutNotify(9);
  slider.SetMaxValue(4);  // the range shrinks under the value: it moves, and says so
  EXPECT_FLOAT_EQ(slider.Value(), 4);
  EXPECT_EQ(events, (std::vector<float>{4}));
}

TEST_F(Widgets, DraggingASliderSetsTheValueUnderThePointerAndItsFillFollows) {
  Load([](Scene& s) {
    CreateSlider(CreateCanvas(s, "Canvas"), "S", RectSpec::At({0, 0}, {100, 100}, {1000, 40}), 0, 100, 0);
  });
  Slider& slider = *Get("S").GetComponent<Slider>();
  slider.SetWholeNumbers(true);
  int events = 0;
  slider.OnValueChanged().AddListener([&](float) { ++events; });
  // The slider spans x 100 to 1100, so x = 350 is (350 - 100) / 1000 = 0.25 of the way, or 25 on a
  // range of 0 to 100. At 352 the raw value is 25.2, which rounds to the same 25.
  Events().PointerDown(0, {350, 120});
  EXPECT_FLOAT_EQ(slider.Value(), 25);
  Events().PointerMove(0, {352, 130});   // still 25 when rounded: no event
  Events().PointerMove(0, {5000, 130});  // far past the end
  EXPECT_FLOAT_EQ(slider.Value(), 100);
  Events().PointerUp(0, {5000, 130});
  EXPECT_EQ(events, 2);
  slider.SetValue(40);
  // 40 of 100 puts the fill's right edge and the handle's centre at 100 + 0.4 * 1000 = 500.
  EXPECT_FLOAT_EQ(Get("Fill").GetComponent<LayoutRect>()->ScreenRect().max.x, 500);
  EXPECT_FLOAT_EQ(Get("Handle").GetComponent<LayoutRect>()->ScreenCenter().x, 500);
}

TEST_F(Widgets, ADropdownListTakesThePointerUntilAChoiceOrAClickOutside) {
  int behind = 0;
  Load([&](Scene& s) {
    SceneObject& canvas = CreateCanvas(s, "Canvas");
    CreateButton(canvas, "Behind", RectSpec::At({0, 0}, {0, 0}, {300, 300}), "x").OnClick().AddPersistentListener([&] {
      ++behind;
    });
    CreateDropdown(canvas, "Quality", RectSpec::At({0.5f, 0.5f}, {0, 300}, {300, 60}), {"Low", "Medium", "High"});
  });
  Dropdown& d = *Get("Quality").GetComponent<Dropdown>();
  std::vector<int> changes;
  d.OnValueChanged().AddListener([&](int v) { changes.push_back(v); });
  EXPECT_EQ(Get("Label").GetComponent<TextLabel>()->Text(), "Low");

  Tap(CenterOf("Quality"));
  ASSERT_TRUE(d.IsExpanded());
  Tap({150, 150});  // on "Behind", but the blocker is over it
  EXPECT_FALSE(d.IsExpanded());
  EXPECT_EQ(behind, 0);
  EXPECT_TRUE(changes.empty());
  // The closed list lasts until the frame ends, so a frame passes before the dropdown is opened
  // again and an item is looked up by name.
  Frame();

  Tap(CenterOf("Quality"));
  ASSERT_NE(CurrentScene().Find("Item 2: High"), nullptr);
  Tap(CenterOf("Item 2: High"));
  EXPECT_FALSE(d.IsExpanded());
  EXPECT_EQ(d.Value(), 2);
  EXPECT_EQ(changes, (std::vector<int>{2}));
  EXPECT_EQ(Get("Label").GetComponent<TextLabel>()->Text(), "High");
  Frame();
  EXPECT_EQ(CurrentScene().FindAny("Dropdown List"), nullptr) << "the list is gone at the end of the frame";

  // None of these three calls may report: the first sets the value already held, and the last is
  // silent by request but must still update the label. With three options the highest index is 2.
  d.SetValue(2);
  d.SetValue(99);  // held at the last option, which it already is
  d.SetValueWithoutNotify(0);
  EXPECT_EQ(changes, (std::vector<int>{2}));
  EXPECT_EQ(Get("Label").GetComponent<TextLabel>()->Text(), "Low");
  Tap({150, 150});
  EXPECT_EQ(behind, 1);
}

TEST_F(Widgets, AFillAmountIsHeldBetweenEmptyAndFull) {
  Load([](Scene& s) { CreateImage(CreateCanvas(s, "Canvas"), "Bar", {}); });
  Image& bar = *Get("Bar").GetComponent<Image>();
  // NAN counts as empty here, where the slider ignores it. The row before leaves the bar at 1, so
  // the 0 can't be a value left over.
  const std::pair<float, float> cases[] = {{0.3f, 0.3f}, {-0.5f, 0}, {1.7f, 1}, {NAN, 0}, {1, 1}};
  for (auto [in, out] : cases) {
    bar.SetFillAmount(in);
    EXPECT_FLOAT_EQ(bar.FillAmount(), out) << in;
  }
}

TEST_F(Widgets, APointerRelayRunsTheEntriesOfTheEventAndCanBeRefilled) {
  Strings calls;
  Load([](Scene& s) { CreateButton(CreateCanvas(s, "Canvas"), "Block", {}, "Block"); });
  PointerRelay& relay = Get("Block").AddComponent<PointerRelay>();
  relay.AddEntry(PointerEventKind::Down, [&](const PointerEvent&) { calls.push_back("old down"); });
  // What the fighter does with its block button: clear, then a pair for down and up.
  relay.ClearEntries();
  relay.AddEntry(PointerEventKind::Down, [&](const PointerEvent&) { calls.push_back("block on"); });
  relay.AddEntry(PointerEventKind::Up, [&](const PointerEvent& e) {
    calls.push_back("block off");
    relay.ClearEntries();  // a handler may empty the list while it runs
    (void)e;
  });
  Events().PointerDown(3, CenterOf("Block"));
  // The release is off the button, yet pointer 3 pressed it, so the Up still goes to it.
  Events().PointerUp(3, {0, 0});
  Tap(CenterOf("Block"), 3);
  EXPECT_EQ(calls, (Strings{"block on", "block off"}));
}

TEST_F(Widgets, AVideoPlayerAdvancesItsFramesOnGameTime) {
  Load([](Scene& s) {
    CreateImage(CreateCanvas(s, "Canvas"), "Panel", {}).Object().AddComponent<VideoPlayer>("loading", 60, 30.0f);
  });
  VideoPlayer& v = *Get("Panel").GetComponent<VideoPlayer>();
  Frame();
  EXPECT_FALSE(v.IsPlaying());
  v.Play();
  Frame(60);  // one second
  EXPECT_TRUE(v.IsPlaying());
  EXPECT_NEAR(v.Frame(), 30, 1);
  // The clip is 60 frames at 30 a second. By now 135 game frames, or 2.25 s, have played; less one
  // 2 s loop that leaves 0.25 s, or 7.5 video frames, hence 7 give or take 1.
  Frame(75);  // past the end of the 2 s clip: a loop wraps
  EXPECT_NEAR(v.Frame(), 7, 1);
  v.SetLooping(false);
  // Two more seconds from 0.25 s run past the end. Without looping the player stops there and
  // holds the last frame, 59 when counting from 0.
  Frame(120);
  EXPECT_FALSE(v.IsPlaying());
  EXPECT_EQ(v.Frame(), 59);
  v.Play();  // from the start once it has run out
  Frame();
  EXPECT_LE(v.Frame(), 1);
  v.Stop();
  EXPECT_FALSE(v.IsPlaying());
  EXPECT_EQ(v.Frame(), 0);
}

}  // namespace
}  // namespace rb::test
