/*
 * Plays finger presses, drags and lifts at a run area and checks that the field's flag and the
 * outline switch together. The fixture loads a canvas holding both components on one image and
 * keeps pointers to them. A test gives the script a touch, runs a frame so that the field receives
 * it, then compares one short state string. A finger has to press inside the area to turn the
 * state on; sliding out, lifting or disabling the field turns it off.
 */
#include <gtest/gtest.h>

#include <string>

#include "ControlsFixture.h"
#include "controls/RunField.h"
#include "engine/ui/Outline.h"

namespace rb::test {
namespace {

// The run area is 300x300 centred at (1500, 300); the rest of the screen is a plain backdrop.
struct RunFieldTest : ControlsTest {
  RunField* field = nullptr;
  Outline* outline = nullptr;

  void SetUp() override {
    ControlsTest::SetUp();
    Load([](Scene&, SceneObject& canvas) {
      CreateImage(canvas, "Backdrop", RectSpec::Stretch(), glm::vec4(0.0f));
      Image& area = CreateImage(canvas, "RunArea", CentredAt({1500, 300}, {300, 300}), glm::vec4(1, 1, 1, 0.2f));
      // Starts disabled, so "+outline" in a later state means that it was switched on during the
      // test.
      area.Object().AddComponent<Outline>(glm::vec4(1, 1, 0, 1)).SetEnabled(false);
      area.Object().AddComponent<RunField>();
    });
    field = Get("RunArea").GetComponent<RunField>();
    outline = Get("RunArea").GetComponent<Outline>();
  }
  std::string State() {
    // A flag and outline that disagree read as "in" or "out+outline", which no test expects.
    return std::string(field->InRunField() ? "in" : "out") + (outline->Enabled() ? "+outline" : "");
  }
};

TEST_F(RunFieldTest, TheFlagAndOutlineFollowThePressingFingerInAndOutOfTheArea) {
  struct Step {
    const char* what;
    enum { Down, Move, Up } kind;
    glm::vec2 at;
    const char* state;
  };
  // The area covers x 1350..1650 and y 150..450, so 1650 lies on the edge and 1700 is 50 outside.
  // The steps share one finger and build on each other, so their order matters.
  const Step steps[] = {
      {"press inside", Step::Down, {1500, 300}, "in+outline"},
      {"drag to the edge (inclusive)", Step::Move, {1650, 300}, "in+outline"},
      {"drag out while still down", Step::Move, {1700, 300}, "out"},
      {"drag back in", Step::Move, {1400, 200}, "in+outline"},
      {"lift outside", Step::Up, {1800, 900}, "out"},
      {"press again", Step::Down, {1450, 350}, "in+outline"},
      {"lift inside", Step::Up, {1450, 350}, "out"},
  };
  for (const Step& s : steps) {
    if (s.kind == Step::Down) script.TouchDown(0, s.at);
    if (s.kind == Step::Move) script.TouchMove(0, s.at);
    if (s.kind == Step::Up) script.TouchUp(0, s.at);
    Frame();
    EXPECT_EQ(State(), s.state) << s.what;
  }
}

TEST_F(RunFieldTest, AFingerThatPressedElsewhereDoesNotSetItBySlidingIn) {
  script.TouchDown(0, {800, 300});
  Frame();
  script.TouchMove(0, {1500, 300});
  Frame();
  EXPECT_EQ(State(), "out");
}

TEST_F(RunFieldTest, DisablingItWhilePressedClearsFlagAndOutline) {
  script.TouchDown(0, {1500, 300});
  Frame();
  ASSERT_EQ(State(), "in+outline");
  // No frame runs before the check: disabling has to clear both at once.
  field->SetEnabled(false);
  EXPECT_EQ(State(), "out");
}

}  // namespace
}  // namespace rb::test
