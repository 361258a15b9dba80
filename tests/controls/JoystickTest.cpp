/*
 * Drives a stick with pointer events and checks its value, the places and colours of its base and
 * knob, and what its listeners hear. Build loads a new scene and adds a listener that records each
 * value in heard, so a test can compare the whole sequence of notifications. Values, the knob and
 * the jump to the finger change as soon as an event is sent, while fading and the return to rest
 * need Frame. Where scripted touches are used instead, they too take effect only in the next
 * Frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "ControlsFixture.h"
#include "controls/Joystick.h"
#include "controls/TouchField.h"

namespace rb::test {
namespace {

constexpr float kEps = 1e-4f;

// Logs the overridable steps, to show the handlers reach each other through them.
class RecordingStick : public Joystick {
  RB_BEHAVIOUR(RecordingStick)
 public:
  explicit RecordingStick(std::vector<std::string>& calls) : calls(calls) {}
  // The entry is added before the base class runs, so the list shows the order in which steps are
  // entered.
  void OnDrag(const PointerEvent& e) override {
    calls.push_back("drag");
    Joystick::OnDrag(e);
  }

 protected:
  // The cast cuts off the fraction, so only 0 and 1 are told apart; an alpha of 0.9 would be
  // logged as "alpha 0".
  void ChangeJoystickAlpha(float alpha) override {
    calls.push_back("alpha " + std::to_string(static_cast<int>(alpha)));
    Joystick::ChangeJoystickAlpha(alpha);
  }

 private:
  // Refers to the fixture's list, so entries made while the scene loads can still be read by the
  // test afterwards.
  std::vector<std::string>& calls;
};

// The base is red at half alpha, which lets a test tell the scene's own colour from the white that
// the stick paints. With images off, neither the base nor the knob is created and both references
// stay unset.
struct StickScene {
  bool fixed = false;
  bool fading = true;
  glm::vec2 baseSize{200.0f, 200.0f};
  glm::vec4 baseColour{1.0f, 0.0f, 0.0f, 0.5f};
  bool images = true;
};

// The touch area covers the screen's bottom-left 800x600; the base (pivot centred) rests at (300, 300)
// on screen, the knob is its child at its centre.
struct JoystickTest : ControlsTest {
  Joystick* stick = nullptr;
  std::vector<glm::vec2> heard;
  std::vector<std::string> calls;

  // T picks the component to add; a type other than Joystick must take the calls list in its
  // constructor. The options and images are assigned after AddComponent but still inside the load
  // callback, and the tests expect the stick to start with them in place.
  template <typename T = Joystick>
  Joystick& Build(const StickScene& o = {}) {
    heard.clear();
    Load([&, o](Scene&, SceneObject& canvas) {
      // The pivot is the lower-left corner at the screen's origin, so local positions under the
      // area equal screen positions, which is why StartJostick reads (300, 300) in these scenes.
      Image& area =
          CreateImage(canvas, "StickArea", RectSpec{{0, 0}, {0, 0}, {0, 0}, {0, 0}, {800, 600}}, glm::vec4(0.0f));
      Joystick* j = nullptr;
      if constexpr (std::is_same_v<T, Joystick>) {
        j = &area.Object().AddComponent<Joystick>();
      } else {
        j = &area.Object().AddComponent<T>(calls);
      }
      j->fixedJoystick = o.fixed;
      j->fadingJoystick = o.fading;
      if (o.images) {
        Image& base = CreateImage(area.Object(), "Base", CentredAt({300, 300}, o.baseSize), o.baseColour);
        Image& knob =
            CreateImage(base.Object(), "Handle", RectSpec::At({0.5f, 0.5f}, {0, 0}, {80, 80}), {0.2f, 0.2f, 0.2f, 1});
        // The knob takes no raycasts, so a press over it falls to what lies behind.
        knob.SetRaycastTarget(false);
        j->joystick = &base;
        j->handle = &knob;
      }
    });
    // Fetched again on each Build, as a test may load several scenes and a pointer into an earlier
    // one must not be used.
    stick = Get("StickArea").GetComponent<Joystick>();
    // Added before any listener of a test, so the value is already in heard when those run.
    stick->OnJoystickDragged().AddListener([this](glm::vec2 v) { heard.push_back(v); });
    return *stick;
  }
  Image& Base() { return *Get("Base").GetComponent<Image>(); }
  Image& Knob() { return *Get("Handle").GetComponent<Image>(); }
  glm::vec2 BaseOnScreen() { return glm::vec2(Get("Base").GetTransform().Position()); }
  // The knob is anchored to the middle of the base, so zero means centred.
  glm::vec2 KnobPosition() { return Get("Handle").GetComponent<LayoutRect>()->AnchoredPosition(); }
};

void ExpectNear(glm::vec2 actual, glm::vec2 expected, const std::string& what, float eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps) << what;
  EXPECT_NEAR(actual.y, expected.y, eps) << what;
}

TEST_F(JoystickTest, TheValueIsTheFingersOffsetOverHalfTheBaseLimitedToLengthOneAndTheKnobFollows) {
  struct Case {
    const char* what;
    glm::vec2 baseSize;
    glm::vec2 finger;  // relative to the base's centre
    glm::vec2 value;
    glm::vec2 knob;
  };
  const float d = 0.70710678f;
  // In the last case the half sizes are 100 and 50, so the offset (100, 100) scales to (1, 2). Its
  // length is 2.236, and dividing by that gives (0.447, 0.894). Multiplied by the half sizes
  // again, the knob lands at (44.7, 44.7), short of the rim on both axes.
  const Case cases[] = {
      {"half way right", {200, 200}, {50, 0}, {0.5f, 0}, {50, 0}},
      {"most of the way down", {200, 200}, {0, -80}, {0, -0.8f}, {0, -80}},
      {"a pixel: no dead zone", {200, 200}, {1, 0}, {0.01f, 0}, {1, 0}},
      {"far outside: length 1, knob on the rim", {200, 200}, {600, 0}, {1, 0}, {100, 0}},
      {"far outside diagonally", {200, 200}, {500, 500}, {d, d}, {100 * d, 100 * d}},
      {"far outside, not along an axis", {200, 200}, {300, 400}, {0.6f, 0.8f}, {60, 80}},
      {"a wide base scales the axes apart", {200, 100}, {40, 40}, {0.4f, 0.8f}, {40, 40}},
      {"a wide base, far: limited after the scaling",
       {200, 100},
       {100, 100},
       {0.4472136f, 0.8944272f},
       {44.72136f, 44.72136f}},
  };
  for (const Case& c : cases) {
    // The stick is fixed so that the base stays at (300, 300); a floating one would jump under the
    // press and move the centre the offsets count from.
    Build({.fixed = true, .baseSize = c.baseSize});
    const glm::vec2 centre{300, 300};
    Events().PointerDown(0, centre);
    Events().PointerMove(0, centre + c.finger);
    ExpectNear(stick->GetJoystickValue(), c.value, c.what);
    // Knob positions are in pixels, up to a hundred times larger than the value, so they get a
    // wider tolerance.
    ExpectNear(KnobPosition(), c.knob, c.what, 1e-3f);
    ASSERT_FALSE(heard.empty()) << c.what;
    ExpectNear(heard.back(), c.value, c.what);
    EXPECT_LE(glm::length(stick->GetJoystickValue()), 1.0f + kEps) << c.what;
  }
}

TEST_F(JoystickTest, AFloatingStickJumpsUnderTheFingerAFixedOneReadsTheOffsetAtOnce) {
  Build();
  Events().PointerDown(0, {500, 400});
  ExpectNear(BaseOnScreen(), {500, 400}, "the base is centred under the finger");
  ExpectNear(stick->GetJoystickValue(), {0, 0}, "so the first value is the centre");
  Events().PointerMove(0, {550, 400});
  ExpectNear(stick->GetJoystickValue(), {0.5f, 0}, "then it measures from there");

  Build({.fixed = true});
  // The finger is 50 right of the centre and half the base is 100, so the press alone gives 0.5.
  Events().PointerDown(0, {350, 300});
  ExpectNear(BaseOnScreen(), {300, 300}, "a fixed base stays");
  ExpectNear(stick->GetJoystickValue(), {0.5f, 0}, "and the press already counts");
  ASSERT_EQ(heard.size(), 1u);
  ExpectNear(heard[0], {0.5f, 0}, "the press notifies");
}

TEST_F(JoystickTest, EveryPressAndDragNotifiesInSubscriptionOrderAndTheReleaseOnceWithZero) {
  Build({.fixed = true});
  std::vector<std::string> order;
  auto first = stick->OnJoystickDragged().AddListener([&](glm::vec2) { order.push_back("first"); });
  auto second = stick->OnJoystickDragged().AddListener([&](glm::vec2) { order.push_back("second"); });
  Events().PointerDown(0, {350, 300});
  Events().PointerMove(0, {360, 300});
  Events().PointerMove(0, {301, 300});  // a small value just before lifting
  Events().PointerUp(0, {301, 300});
  ASSERT_EQ(heard.size(), 4u);
  ExpectNear(heard[0], {0.5f, 0}, "press");
  ExpectNear(heard[1], {0.6f, 0}, "drag");
  ExpectNear(heard[2], {0.01f, 0}, "drag");
  // Compared exactly: the release must send a true zero and not repeat the 0.01 of the last drag.
  EXPECT_EQ(heard[3], glm::vec2(0.0f)) << "release";
  EXPECT_EQ(stick->GetJoystickValue(), glm::vec2(0.0f));
  EXPECT_EQ(KnobPosition(), glm::vec2(0.0f));
  EXPECT_EQ(order,
            (std::vector<std::string>{"first", "second", "first", "second", "first", "second", "first", "second"}));

  EXPECT_FALSE(stick->OnJoystickDragged().RemoveListener(9999)) << "never added: nothing changes";
  EXPECT_TRUE(stick->OnJoystickDragged().RemoveListener(second));
  // The result tells whether something was removed, so a second removal of the same id gives
  // false.
  EXPECT_FALSE(stick->OnJoystickDragged().RemoveListener(second));
  order.clear();
  Events().PointerDown(0, {350, 300});
  Events().PointerUp(0, {350, 300});
  EXPECT_EQ(order, (std::vector<std::string>{"first", "first"}));
  (void)first;
}

TEST_F(JoystickTest, AHandlerMayUnsubscribeOrSubscribeWhileBeingNotified) {
  Build({.fixed = true});
  auto& drag = stick->OnJoystickDragged();
  std::vector<std::string> order;
  // Captured by reference because the id is known only once AddListener has returned, which is
  // before the first notification.
  ListenerId self = 0;
  self = drag.AddListener([&](glm::vec2) {
    order.push_back("once");
    // The handler goes on using its captures after removing itself, so the event must keep a
    // running listener alive until it returns.
    drag.RemoveListener(self);
    drag.AddListener([&](glm::vec2) { order.push_back("late"); });
  });
  drag.AddListener([&](glm::vec2) { order.push_back("after"); });
  Events().PointerDown(0, {350, 300});
  EXPECT_EQ(order, (std::vector<std::string>{"once", "after"})) << "one added now waits for the next notification";
  order.clear();
  Events().PointerUp(0, {350, 300});
  EXPECT_EQ(order, (std::vector<std::string>{"after", "late"}));
}

TEST_F(JoystickTest, AListenerTiedToADestroyedOwnerIsSkipped) {
  Build({.fixed = true});
  SceneObject& owner = S().CreateObject("Owner");
  TouchField& ownerBehaviour = owner.AddComponent<TouchField>();
  // This counter hides the fixture's list of the same name.
  int calls = 0;
  stick->OnJoystickDragged().AddListener(ownerBehaviour, [&](glm::vec2) { ++calls; });
  Events().PointerDown(0, {350, 300});
  EXPECT_EQ(calls, 1);
  S().Destroy(owner);
  // The release is sent only after a frame has passed since Destroy, when the owner is gone; the
  // count must then stay at 1.
  Frame();
  Events().PointerUp(0, {350, 300});
  EXPECT_EQ(calls, 1);
}

TEST_F(JoystickTest, AFadingStickIsHiddenUntilPressedOpaqueAfterTheValueAndFadesOutThenRecentres) {
  Build();
  EXPECT_EQ(Base().Color().a, 0.0f);
  EXPECT_EQ(Knob().Color().a, 0.0f);
  EXPECT_EQ(Knob().Color(), glm::vec4(1, 1, 1, 0)) << "the knob takes mainColor";
  // The negative start marks that nothing was heard yet, so only the alpha at the first
  // notification is kept.
  float alphaWhenNotified = -1.0f;
  stick->OnJoystickDragged().AddListener([&](glm::vec2) {
    if (alphaWhenNotified < 0.0f) alphaWhenNotified = Base().Color().a;
  });
  Events().PointerDown(0, {500, 400});
  EXPECT_EQ(alphaWhenNotified, 0.0f) << "the value is produced before the stick shows";
  EXPECT_EQ(Base().Color(), glm::vec4(1.0f));
  EXPECT_EQ(Knob().Color(), glm::vec4(1.0f));
  Frame(30);
  EXPECT_EQ(Base().Color().a, 1.0f) << "held: no fading";

  Events().PointerUp(0, {500, 400});
  Frame(60);
  EXPECT_NEAR(Base().Color().a, 0.09f, 0.01f) << "one second after release";
  EXPECT_EQ(Knob().Color().a, Base().Color().a);
  ExpectNear(BaseOnScreen(), {500, 400}, "still where it was pressed while it fades");
  // Counting continues from the 60 frames already run. The cap of 200 ends the loop if the fade
  // stalls, and the time check then fails with 3.33 instead of 1.67.
  int frames = 60;
  while (Base().Color().a > 0.01f && frames < 200) {
    Frame();
    ++frames;
  }
  EXPECT_NEAR(frames / 60.0, 1.67, 0.05) << "the fade reaches 0.01 after about 1.67 s";
  ExpectNear(BaseOnScreen(), {500, 400}, "re-centred on the frame after the fade is done, not before");
  // The fade stops at the first alpha not above 0.01 and leaves it there, so thirty more frames
  // must not change it.
  const float last = Base().Color().a;
  Frame();
  ExpectNear(BaseOnScreen(), {300, 300}, "back at rest");
  Frame(30);
  EXPECT_EQ(Base().Color().a, last) << "the fade never sets exactly 0";
  EXPECT_GT(last, 0.0f);
}

TEST_F(JoystickTest, ANonFadingStickKeepsItsSceneColourUntilTouchedThenStaysOpaqueAndSnapsBack) {
  Build({.fading = false});
  EXPECT_EQ(Base().Color(), glm::vec4(1, 0, 0, 0.5f));
  // The knob was created grey: white shows that the stick recolours it at the start, while the
  // base keeps its scene colour until a press.
  EXPECT_EQ(Knob().Color(), glm::vec4(1.0f));
  Events().PointerDown(0, {500, 400});
  EXPECT_EQ(Base().Color(), glm::vec4(1.0f));
  Events().PointerUp(0, {500, 400});
  Frame();
  ExpectNear(BaseOnScreen(), {300, 300}, "back at rest on the first frame after release");
  EXPECT_EQ(Base().Color(), glm::vec4(1.0f));

  Events().PointerDown(0, {500, 400});
  // No frame runs between this call and the checks, so the switch itself must set the alpha.
  stick->SetFadingJoystickState(true);
  EXPECT_EQ(Base().Color().a, 0.0f) << "hidden at once, even while held";
  EXPECT_EQ(Knob().Color().a, 0.0f);
  stick->SetFadingJoystickState(false);
  EXPECT_EQ(Base().Color().a, 1.0f);
  EXPECT_FALSE(stick->doFade);
}

TEST_F(JoystickTest, ALayoutChangeWhileHeldAwayMakesTheDisplacedPlaceTheNewRest) {
  Build({.fading = false});
  EXPECT_EQ(stick->StartJostick, glm::vec2(300, 300));
  Events().PointerDown(0, {500, 400});
  input->SetScreenSize({1280, 720});
  Frame();
  // StartJostick is the place the base returns to. The layout change reads it again from where the
  // base is now, so the release below brings it to (500, 400) and not to (300, 300).
  EXPECT_EQ(stick->StartJostick, glm::vec2(500, 400)) << "the base's local position when the screen changed";
  // Where the finger lifts has no effect on where the base comes to rest.
  Events().PointerUp(0, {0, 0});
  Frame();
  glm::vec3 local = Get("Base").GetTransform().LocalPosition();
  EXPECT_EQ(glm::vec2(local), glm::vec2(500, 400));
}

TEST_F(JoystickTest, AFixedStickDoesNotMoveWhenReleased) {
  Build({.fixed = true, .fading = false});
  Events().PointerDown(0, {350, 320});
  Events().PointerMove(0, {390, 250});
  Events().PointerUp(0, {390, 250});
  Frame(3);
  ExpectNear(BaseOnScreen(), {300, 300}, "fixed");
  EXPECT_EQ(KnobPosition(), glm::vec2(0.0f));
}

TEST_F(JoystickTest, ADragThatCannotBeConvertedLeavesValueKnobAndSubscribersAlone) {
  Build({.fixed = true});
  Events().PointerDown(0, {350, 300});
  Get("Base").GetTransform().SetLocalScale({0, 0, 1});  // nothing to convert into
  // A scale of zero has no inverse, so the screen point has no local counterpart. At full scale
  // this drag would give 80 / 100 = 0.8, so a value of 0.5 shows that it was dropped.
  Events().PointerMove(0, {380, 300});
  ExpectNear(stick->GetJoystickValue(), {0.5f, 0}, "unchanged");
  ExpectNear(KnobPosition(), {50, 0}, "unchanged");
  EXPECT_EQ(heard.size(), 1u) << "only the press was heard";
}

TEST_F(JoystickTest, TouchesDriveItThroughTheFrame) {
  Build();
  // The touch lands on the resting centre, so the floating base does not move and 80 pixels up
  // give 0.8.
  script.TouchDown(0, {300, 300});
  Frame();
  script.TouchMove(0, {300, 380});
  Frame();
  ExpectNear(stick->GetJoystickValue(), {0, 0.8f}, "pushed forward");
  script.TouchUp(0, {300, 380});
  Frame();
  EXPECT_EQ(stick->GetJoystickValue(), glm::vec2(0.0f));
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.back(), glm::vec2(0.0f));
}

TEST_F(JoystickTest, HandlersReachEachOtherThroughTheOverridableSteps) {
  Build<RecordingStick>();
  EXPECT_EQ(calls, (std::vector<std::string>{"alpha 0"})) << "a fading stick starts hidden";
  // Loading already logged the start-up step, so the list is emptied before the press.
  calls.clear();
  Events().PointerDown(0, {500, 400});
  // The press goes through OnDrag first and shows the stick second, the same order that lets
  // listeners hear the value while the alpha is still 0.
  EXPECT_EQ(calls, (std::vector<std::string>{"drag", "alpha 1"}));
}

TEST_F(JoystickTest, MissingImagesAreReportedAndNothingBreaks) {
  Build({.images = false});
  EXPECT_TRUE(log.Contains("[Joystick] Canvas/StickArea: не задано изображение основы (joystick)"));
  EXPECT_TRUE(log.Contains("[Joystick] Canvas/StickArea: не задано изображение ручки (handle)"));
  Events().PointerDown(0, {500, 400});
  Events().PointerMove(0, {550, 400});
  Events().PointerUp(0, {550, 400});
  Frame(3);
  EXPECT_EQ(stick->GetJoystickValue(), glm::vec2(0.0f));
  // With no base to measure from, the press and the drag produce no value and notify nobody; only
  // the release does.
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], glm::vec2(0.0f)) << "the release still notifies";
}

TEST_F(JoystickTest, DraggingAndFadingAllocateNothing) {
  Build();
  // The recording listener appends 13 values in this test: a press, two releases and ten drags.
  // Room for them is reserved so that growth of the list is not counted.
  heard.reserve(64);
  Ref<Joystick> held = stick;  // a listener the size of a real one
  stick->OnJoystickDragged().AddListener([held, this](glm::vec2 v) {
    // Relies on the fixture's listener having appended this notification's value first; on an
    // empty list back() would be undefined.
    if (held) heard.back() = v;
  });
  PointerEvent e;
  e.pointerId = 0;
  e.position = {500, 400};
  // The handlers are called directly, which keeps event routing out of the count, and one press
  // and release run before the counter exists so that first-use allocations are left out too.
  stick->OnPointerDown(e);
  stick->OnPointerUp(e);
  AllocationCounter counter;
  for (int i = 0; i < 10; ++i) {
    e.position = {500.0f + 10.0f * static_cast<float>(i), 420};
    stick->OnDrag(e);
    stick->OnFrame();
  }
  stick->OnPointerUp(e);
  stick->OnFrame();
  EXPECT_EQ(counter.Count(), 0);
}

}  // namespace
}  // namespace rb::test
