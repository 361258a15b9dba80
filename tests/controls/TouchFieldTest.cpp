/*
 * Checks how far a look area says its finger or mouse moved in each frame. The script moves the
 * pointers, a frame updates the field, and a probe behaviour in the same scene then stores the
 * field's swipe in the fixture's vector. Most checks compare the newest sample, so a frame must
 * run between moving a pointer and reading the result. The later tests make sure that the field
 * follows the pointer that pressed it, whatever other touches or the mouse are doing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ControlsFixture.h"
#include "controls/TouchField.h"

namespace rb::test {
namespace {

// Reads the look area after every frame's updates, where the camera reads it.
class SwipeProbe : public Behaviour {
  RB_BEHAVIOUR(SwipeProbe)
 public:
  SwipeProbe(Ref<TouchField> field, std::vector<glm::vec2>& seen) : field(field), seen(seen) {}
  void OnAfterFrame() override { seen.push_back(field->GetSwipeDirection()); }

 private:
  Ref<TouchField> field;
  // Refers to the fixture's vector, so the test body can read the samples after each frame.
  std::vector<glm::vec2>& seen;
};

// The look area covers the right half of the screen; the left half is a plain image with no handler.
struct TouchFieldTest : ControlsTest {
  TouchField* field = nullptr;
  std::vector<glm::vec2> seen;

  void SetUp() override {
    ControlsTest::SetUp();
    Load([this](Scene& s, SceneObject& canvas) {
      CreateImage(canvas, "Left", RectSpec{{0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, glm::vec4(0.0f));
      Image& look =
          CreateImage(canvas, "LookArea", RectSpec{{0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, glm::vec4(0.0f));
      TouchField& f = look.Object().AddComponent<TouchField>();
      s.CreateObject("Probe").AddComponent<SwipeProbe>(&f, seen);
    });
    field = Get("LookArea").GetComponent<TouchField>();
  }
  // With no sample yet, this returns a value that no test expects, so a probe that did not run
  // fails the check instead of passing for zero movement.
  glm::vec2 LastSeen() { return seen.empty() ? glm::vec2(-999.0f) : seen.back(); }
};

TEST_F(TouchFieldTest, AFingerReportsItsMovementOfEachFrameAndNothingOnceLifted) {
  script.TouchDown(0, {1200, 500});
  Frame();
  EXPECT_TRUE(field->isPressed);
  EXPECT_EQ(field->pointerId, 0);
  EXPECT_EQ(LastSeen(), glm::vec2(0, 0)) << "the press frame: from the press position to where the finger is";
  script.TouchMove(0, {1230, 490});
  Frame();
  EXPECT_EQ(LastSeen(), glm::vec2(30, -10));
  // The swipe is measured from frame to frame, not from the press: a finger resting at (1230, 490)
  // gives zero and not (30, -10) again.
  Frame(2);
  EXPECT_EQ(LastSeen(), glm::vec2(0, 0)) << "a finger that does not move";
  script.TouchMove(0, {1240, 500});
  Frame();
  EXPECT_EQ(LastSeen(), glm::vec2(10, 10));
  // The lift is also a move of (20, 20) from the last position; the zero expected below means that
  // this last stretch is dropped.
  script.TouchUp(0, {1260, 520});
  Frame();
  EXPECT_FALSE(field->isPressed);
  EXPECT_EQ(LastSeen(), glm::vec2(0, 0)) << "released: nothing, for the rest of that frame too";
  Frame();
  EXPECT_EQ(LastSeen(), glm::vec2(0, 0));
}

TEST_F(TouchFieldTest, AMousePressMeasuresTheMouse) {
  script.PlaceMouse({1200, 500});
  script.PressButton(0);
  Frame();
  // The mouse presses under id -1, which keeps it apart from finger 0.
  EXPECT_EQ(field->pointerId, -1);
  script.MoveMouseTo({1250, 520});
  Frame();
  EXPECT_EQ(LastSeen(), glm::vec2(50, 20));
  script.MoveMouseTo({1240, 520});
  Frame();
  EXPECT_EQ(LastSeen(), glm::vec2(-10, 0));
  script.ReleaseButton(0);
  Frame();
  EXPECT_EQ(LastSeen(), glm::vec2(0, 0));
}

TEST_F(TouchFieldTest, TheLookFingerIsFollowedByItsIdAfterAnEarlierFingerLifts) {
  script.PlaceMouse({10, 10});       // far away: following the mouse would jump
  script.TouchDown(0, {400, 500});   // the joystick's finger, on the left
  script.TouchDown(1, {1200, 500});  // the look finger
  Frame();
  EXPECT_EQ(field->pointerId, 1);
  script.TouchUp(0, {400, 500});
  Frame(2);
  script.TouchMove(1, {1220, 500});
  Frame();
  EXPECT_EQ(LastSeen(), glm::vec2(20, 0)) << "finger 1 is now the only touch, at index 0";
  script.TouchDown(0, {400, 500});  // back on the joystick: the list is now finger 1, finger 0
  Frame();
  script.TouchMove(0, {500, 500});
  // Both fingers move in the same frame. Finger 1 goes from (1220, 500) to (1225, 505), so the
  // answer is (5, 5) only if the touch is looked up by id and not by its place in the list.
  script.TouchMove(1, {1225, 505});
  Frame();
  EXPECT_EQ(LastSeen(), glm::vec2(5, 5)) << "the look finger's own movement, not the joystick finger's";
}

TEST_F(TouchFieldTest, APressWhoseFingerIsNotInTheFramesTouchesReportsNoMovement) {
  script.PlaceMouse({10, 10});
  // Sends the press straight to the event system, so the field is pressed by pointer 7 while the
  // script has no such touch. Falling back to the mouse at (10, 10) would give a jump of (-1190,
  // -490).
  Events().PointerDown(7, {1200, 500});
  Frame(2);
  EXPECT_TRUE(field->isPressed);
  // Compares the whole vector, so a jump in either of the two frames is caught, not just one in
  // the last.
  EXPECT_EQ(seen, (std::vector<glm::vec2>{{0, 0}, {0, 0}})) << "no jump to the mouse";
  Events().PointerUp(7, {1200, 500});
  Frame();
  EXPECT_FALSE(field->isPressed);
}

}  // namespace
}  // namespace rb::test
