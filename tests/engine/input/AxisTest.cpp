/*
 * Checks how input events become axis values, frame by frame. Events are queued through a
 * ScriptedInput or pushed directly, Update takes them in and advances the keyboard ramp, and the
 * tests then read the axis by name. Keys ramp, while sticks, mouse motion and overrides are taken
 * as they come, so the expected values depend on the exact number of updates run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"

namespace rb {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// The script holds a reference to the input, so the input has to be declared first.
struct Axes : ::testing::Test {
  Input input;
  ScriptedInput script{input};
  void Frames(int n) {
    for (int i = 0; i < n; ++i) input.Update(kFrame);
  }
};

TEST_F(Axes, TheKeyboardRampsAtThreeUnitsASecondAndSnapsThroughZeroOnReversal) {
  struct Phase {
    std::vector<Key> held;
    int frames;
  };
  struct Case {
    const char* what;
    const char* axis;
    std::vector<Phase> phases;
    float expected;
  };
  // At 60 frames a second the ramp moves 3 / 60 = 0.05 a frame, so ten frames give 0.5. With both
  // keys down it falls back: 0.5 - 5 * 0.05 = 0.25. A reversal drops the +1 at once and takes its
  // first step from zero, giving -0.05.
  const Case cases[] = {
      {"a sixth of a second of D", "Horizontal", {{{Key::D}, 10}}, 0.5f},
      {"held long enough: full and no further", "Horizontal", {{{Key::D}, 30}}, 1.0f},
      {"released: back toward zero at the same speed", "Horizontal", {{{Key::D}, 30}, {{}, 10}}, 0.5f},
      {"released long enough: rests at zero", "Horizontal", {{{Key::D}, 30}, {{}, 40}}, 0.0f},
      {"reversed: from +1 through 0 to one step the other way", "Horizontal", {{{Key::D}, 30}, {{Key::A}, 1}}, -0.05f},
      {"both directions at once pull back to zero", "Horizontal", {{{Key::D}, 10}, {{Key::D, Key::A}, 5}}, 0.25f},
      {"arrows drive it too", "Horizontal", {{{Key::Left}, 6}}, -0.3f},
      {"W and S drive the vertical axis", "Vertical", {{{Key::W}, 30}, {{Key::S}, 10}}, -0.5f},
      {"Up arrow", "Vertical", {{{Key::Up}, 2}}, 0.1f},
  };
  for (const Case& c : cases) {
    // A new Input for each case starts the ramp at zero with no key held.
    Input fresh;
    std::vector<Key> down;
    for (const Phase& p : c.phases) {
      // Just the differences between phases are pushed, so a key held across two phases keeps
      // ramping without a second press.
      for (Key k : down)
        if (std::find(p.held.begin(), p.held.end(), k) == p.held.end()) fresh.Push(InputEvent::KeyRelease(k));
      for (Key k : p.held)
        if (std::find(down.begin(), down.end(), k) == down.end()) fresh.Push(InputEvent::KeyPress(k));
      down = p.held;
      for (int i = 0; i < p.frames; ++i) fresh.Update(kFrame);
    }
    EXPECT_NEAR(fresh.GetAxis(c.axis), c.expected, 1e-4f) << c.what;
    float raw = down.empty() ? 0.0f : fresh.GetAxisRaw(c.axis);
    EXPECT_TRUE(raw == -1.0f || raw == 0.0f || raw == 1.0f) << c.what << ": raw keys are -1, 0 or 1";
  }
}

TEST_F(Axes, AStickIsReadRawPastItsDeadZoneAndTheStrongerSourceWins) {
  script.SetStick(0, {0.1f, -0.6f});
  Frames(1);
  EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f) << "inside the dead zone";
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), -0.6f) << "no ramp, no rescale";
  script.PressKey(Key::D);
  script.SetStick(0, {0.3f, 0.0f});
  Frames(1);
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.3f) << "the stick is pushed further than the keys have ramped";
  Frames(20);
  // The keys have ramped for 21 frames, which would be 1.05, and stop at 1.
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1.0f);
}

TEST_F(Axes, MouseAxesCountThisFramesMotionAndTheRightStick) {
  script.MoveMouseTo({120, 40});
  script.MoveMouseTo({100, 55});  // two motions in one frame add up
  script.Scroll(2);
  Frames(1);
  // A pixel counts 0.1. Vertically 40 + 15 = 55 px give 5.5, and a wheel notch also counts 0.1.
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 10.0f);  // +120 - 20 = 100 px
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), 5.5f);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse ScrollWheel"), 0.2f);
  Frames(1);
  EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f) << "motion is per frame";
  EXPECT_EQ(input.GetAxis("Mouse ScrollWheel"), 0.0f);
  script.PlaceMouse({900, 900});  // a placement is no motion
  script.SetStick(1, {0.5f, -1.0f});
  Frames(1);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.5f);
  EXPECT_FLOAT_EQ(input.GetAxis("Mouse Y"), -1.0f);
  EXPECT_EQ(input.MousePosition(), glm::vec2(900, 900));
}

TEST_F(Axes, AnOverrideHoldsAnAxisForItsFramesThenTheDevicesSpeakAgain) {
  script.PressKey(Key::D);
  script.HoldAxis("Horizontal", -0.7f, 3);
  script.HoldAxis("Mouse X", 4.0f, 1);
  std::vector<float> seen;
  for (int i = 0; i < 4; ++i) {
    Frames(1);
    seen.push_back(input.GetAxis("Horizontal"));
    if (i == 0) {
      EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 4.0f);
    }
    if (i == 1) {
      EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0.0f);
    }
  }
  EXPECT_FLOAT_EQ(seen[0], -0.7f);
  EXPECT_FLOAT_EQ(seen[2], -0.7f);
  // The override hid the ramp without stopping it: 4 * 0.05 = 0.2.
  EXPECT_NEAR(seen[3], 0.2f, 1e-4f) << "the keys ramped on underneath: four frames of D";
}

TEST(AxisNames, AnUnknownAxisReadsZeroAndIsReportedOnce) {
  EngineConfig config;
  config.logToStderr = false;
  Engine engine(config);
  Input& input = engine.AddModule(std::make_shared<Input>());
  CapturingSink capture(engine.GetLog());
  engine.RunFrame(kFrame);
  // The misspelling is deliberate. Both getters are asked for the same name, and together they may
  // log it once.
  EXPECT_EQ(input.GetAxis("Horizonal"), 0.0f);
  EXPECT_EQ(input.GetAxisRaw("Horizonal"), 0.0f);
  EXPECT_EQ(capture.Count("unknown axis 'Horizonal'"), 1);
}

}  // namespace
}  // namespace rb
