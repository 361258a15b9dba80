/*
 * Drives the event system with pointers, touches, mouse buttons, keys and a stick, and checks
 * which UI element reacts. Handlers append to a shared log in order of arrival, so a test compares
 * whole sequences and catches extra or misplaced events as well as lost ones. Some tests call the
 * event system directly; others script input and run frames, which also covers the way from the
 * input module to the UI. The second fixture follows the keyboard focus down a column of buttons.
 */
#include <gtest/gtest.h>

#include "UiTestContext.h"
#include "engine/ui/Button.h"

namespace rb::test {
namespace {

using Strings = std::vector<std::string>;

// Panel (400x400 at the centre) holds Child on its left half and Plain (no handler) at its bottom;
// Sibling comes after Panel and overlaps its right edge; Glass (not a raycast target) lies over Child;
// Back covers the whole screen behind everything.
struct Routing : UiTest {
  // Creation order matters, as later siblings lie on top. On a 1920 by 1080 screen Panel spans 760
  // to 1160 across and 340 to 740 up, Child takes x 760 to 960, Plain is 910 to 1010 by 340 to
  // 390, and Sibling is 1110 to 1210 by 490 to 590. The points used in the tests depend on these
  // numbers.
  void SetUp() override {
    UiTest::SetUp();
    Load([this](Scene& s) {
      SceneObject& canvas = CreateCanvas(s, "Canvas");
      Pressable(canvas, "Back", RectSpec::Stretch());
      Image& panel = Pressable(canvas, "Panel", RectSpec::At({0.5f, 0.5f}, {0, 0}, {400, 400}));
      Pressable(panel.Object(), "Child", RectSpec{{0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
      CreateImage(panel.Object(), "Plain", RectSpec::At({0.5f, 0}, {0, 0}, {100, 50}));
      Pressable(canvas, "Sibling", RectSpec::At({0.5f, 0.5f}, {200, 0}, {100, 100}));
      CreateImage(canvas, "Glass", RectSpec::At({0.5f, 0.5f}, {-100, 0}, {50, 50})).SetRaycastTarget(false);
    });
  }
  // Names the element that got the first event of a tap: a log starting with "Panel:down" gives
  // "Panel". The log is cleared first, so earlier taps cannot answer for this one; an empty result
  // means nobody handled the press.
  std::string PressedAt(glm::vec2 p) {
    log.clear();
    Tap(p);
    return log.empty() ? "" : log.front().substr(0, log.front().find(':'));
  }
};

TEST_F(Routing, APressGoesToTheTopmostTargetAndBubblesUpToAHandler) {
  struct Case {
    const char* what;
    glm::vec2 at;
    const char* receiver;
  };
  // The first and fifth cases share a point on purpose: Glass covers 835 to 885 by 515 to 565, so
  // it lies over Child there, yet Child must still receive the press.
  const Case cases[] = {
      {"a child above its parent", {860, 540}, "Child"},
      {"the parent where no child is", {1060, 600}, "Panel"},
      {"a later sibling above the earlier one", {1150, 540}, "Sibling"},
      {"a target without a handler passes the press to its parent", {960, 365}, "Panel"},
      {"a graphic that is no raycast target is looked through", {860, 540}, "Child"},
      {"the backdrop elsewhere", {100, 100}, "Back"},
  };
  for (const Case& c : cases) EXPECT_EQ(PressedAt(c.at), c.receiver) << c.what;
}

TEST_F(Routing, InactiveObjectsAndDisabledHandlersReceiveNothing) {
  Get("Child").GetComponent<PointerRecorder>()->SetEnabled(false);
  EXPECT_EQ(PressedAt({860, 540}), "Panel") << "the child's image still catches the press; its parent handles it";
  // Enabled again so that the next check depends on the inactive object alone. This time the
  // child's image is gone too, and the press lands on Panel directly.
  Get("Child").GetComponent<PointerRecorder>()->SetEnabled(true);
  Get("Child").SetActive(false);
  EXPECT_EQ(PressedAt({860, 540}), "Panel");
  Get("Panel").SetActive(false);
  EXPECT_EQ(PressedAt({860, 540}), "Back");
}

TEST_F(Routing, DragsAndTheReleaseStayWithThePressedElementAndAClickNeedsTheReleaseOverIt) {
  EventSystem& es = Events();
  es.PointerDown(-1, {860, 540});
  es.PointerMove(-1, {860, 540});   // no motion, no drag
  es.PointerMove(-1, {1500, 900});  // far outside Child, over Back
  // The release is at the last moved-to point, so it adds no drag, and it is outside Child, so
  // there is no click.
  es.PointerUp(-1, {1500, 900});
  EXPECT_EQ(log, (Strings{"Child:down", "Child:drag", "Child:up"}));
  // The delta is the step from the previous position: 1500 - 860 = 640 and 900 - 540 = 360.
  EXPECT_EQ(Get("Child").GetComponent<PointerRecorder>()->lastDrag.delta, glm::vec2(640, 360));
  log.clear();
  es.PointerDown(-1, {860, 540});
  es.PointerMove(-1, {1500, 900});
  es.PointerUp(-1, {870, 550});  // back over it: moved there, then released and clicked
  EXPECT_EQ(log, (Strings{"Child:down", "Child:drag", "Child:drag", "Child:up", "Child:click"}));
  log.clear();
  es.PointerDown(-1, {860, 540});
  es.PointerUp(-1, {860, 540}, true);  // a canceled touch never clicks
  EXPECT_EQ(log, (Strings{"Child:down", "Child:up"}));
}

TEST_F(Routing, EachPointerKeepsItsOwnPressedElement) {
  EventSystem& es = Events();
  es.PointerDown(0, {860, 540});   // a finger holds Child (a joystick)
  es.PointerDown(1, {1150, 540});  // another taps Sibling (a button)
  es.PointerMove(0, {800, 500});
  es.PointerUp(1, {1150, 540});
  es.PointerMove(0, {700, 500});
  // This release is away from the last move at 700, 500, so it first gives a third drag; it is
  // outside Child, so up comes without a click.
  es.PointerUp(0, {100, 100});
  EXPECT_EQ(log, (Strings{"Child:down#0", "Sibling:down#1", "Child:drag#0", "Sibling:up#1", "Sibling:click#1",
                          "Child:drag#0", "Child:drag#0", "Child:up#0"}));
  // The release also clears the pointer's pressed element, so a later move has nothing left to
  // drag.
  EXPECT_EQ(es.PressedObject(0), nullptr);
}

TEST_F(Routing, TouchesAndTheMouseArriveThroughTheFrame) {
  script.TouchDown(0, {860, 540});
  Frame();
  script.TouchMove(0, {880, 540});
  Frame(2);  // the second frame is stationary: no drag
  script.TouchUp(0, {880, 540});
  Frame();
  // Touches log their finger number after a hash. The finger slid 20 px but was still over Child
  // when lifted, so the click counts.
  EXPECT_EQ(log, (Strings{"Child:down#0", "Child:drag#0", "Child:up#0", "Child:click#0"}));
  log.clear();
  script.PlaceMouse({1150, 540});
  script.ClickButton(0);
  script.ClickButton(1);
  Frame(2);
  // The left button logs no suffix and button 1 logs as pointer -2. Both presses come before
  // either release, so each button must track its own press for both clicks to arrive.
  EXPECT_EQ(log, (Strings{"Sibling:down", "Sibling:down#-2", "Sibling:up", "Sibling:click", "Sibling:up#-2",
                          "Sibling:click#-2"}));
}

TEST_F(Routing, ALockedCursorReachesNoUiButReleasesWhatItHeld) {
  script.PlaceMouse({1150, 540});
  script.PressButton(0);
  Frame();
  // The lock falls between press and release. Dropping the release as well would leave Sibling
  // pressed for good.
  input->SetCursorLock(CursorLockMode::Locked);
  script.ReleaseButton(0);
  Frame();
  EXPECT_EQ(log, (Strings{"Sibling:down", "Sibling:up", "Sibling:click"}));
  log.clear();
  script.ClickButton(0);
  Frame(2);
  EXPECT_TRUE(log.empty());
}

TEST_F(Routing, AHigherSortOrderCanvasIsOnTopWhateverItsCreationOrder) {
  Load([this](Scene& s) {
    // Top is created first and so would lie behind Bottom if creation order decided; only its sort
    // order of 5 against 0 puts it in front.
    SceneObject& top = CreateCanvas(s, "Top", 5);
    Pressable(top, "TopCover", RectSpec::At({0.5f, 0.5f}, {0, 0}, {100, 100}));
    SceneObject& bottom = CreateCanvas(s, "Bottom", 0);
    Pressable(bottom, "BottomCover", RectSpec::Stretch());
  });
  EXPECT_EQ(Events().Raycast({960, 540}).object->Name(), "TopCover");
  EXPECT_EQ(Events().Raycast({100, 100}).object->Name(), "BottomCover");
  // Now -1 is below Bottom's 0, so the full-screen cover wins at the centre as well, without a
  // reload.
  Get("Top").GetComponent<Canvas>()->SetSortOrder(-1);
  EXPECT_EQ(Events().Raycast({960, 540}).object->Name(), "BottomCover");
}

// Six buttons stacked from y 250 down to -250, each 80 high with gaps of 20, so up and down have
// one clear neighbour. The second one is not interactable.
struct Navigation : UiTest {
  std::vector<std::string> clicks;
  void SetUp() override {
    UiTest::SetUp();
    Load([this](Scene& s) {
      SceneObject& canvas = CreateCanvas(s, "Canvas");
      const char* names[] = {"Play", "Locked", "Shop", "Settings", "Credits", "Quit"};
      float y = 250;
      for (const char* n : names) {
        Button& b = CreateButton(canvas, n, RectSpec::At({0.5f, 0.5f}, {0, y}, {300, 80}), n);
        // The listener copies the pointer n, not the local array; the string literals it points to
        // live for the whole program, so a click long after the loop can still read the name.
        b.OnClick().AddPersistentListener([this, n] { clicks.push_back(n); });
        y -= 100;
      }
      Get("Locked").GetComponent<Button>()->SetInteractable(false);
    });
  }
  // Gives an empty name when nothing has the focus, so tests can compare without a null check.
  std::string Focused() {
    Selectable* s = Events().Selected();
    return s ? s->Object().Name() : "";
  }
};

TEST_F(Navigation, ArrowsMoveTheFocusOverInteractableButtonsAndEnterPressesIt) {
  EXPECT_EQ(Focused(), "");
  script.TapKey(Key::Down);
  Frame(2);
  EXPECT_EQ(Focused(), "Play") << "the first press picks the top control";
  script.TapKey(Key::Down);
  Frame(2);
  EXPECT_EQ(Focused(), "Shop") << "a control that is not interactable is skipped";
  EXPECT_EQ(Get("Shop").GetComponent<Button>()->State(), SelectionState::Selected);
  script.TapKey(Key::Enter);
  Frame(2);
  EXPECT_EQ(clicks, (Strings{"Shop"}));
  script.TapKey(Key::Up);
  Frame(2);
  EXPECT_EQ(Focused(), "Play");
  EXPECT_EQ(Get("Shop").GetComponent<Button>()->State(), SelectionState::Normal);
  // Only a press is pushed, with no release, so the click must come from the key going down.
  input->Push(InputEvent::KeyPress(Key::GamepadA));
  Frame();
  EXPECT_EQ(clicks, (Strings{"Shop", "Play"}));
}

TEST_F(Navigation, ATapShorterThanAFrameStillMovesTheFocus) {
  for (const char* expected : {"Play", "Shop"}) {
    input->Push(InputEvent::KeyPress(Key::Down));
    input->Push(InputEvent::KeyRelease(Key::Down));  // a fast tap at a low frame rate: both in one frame
    Frame(2);
    EXPECT_EQ(Focused(), expected);
  }
}

TEST_F(Navigation, AHeldDirectionRepeatsAfterADelay) {
  script.TapKey(Key::Down);
  Frame(2);  // Play
  script.SetStick(0, {0, -1});
  Frame();
  EXPECT_EQ(Focused(), "Shop") << "at once";
  // At 60 frames a second these 27 frames stay short of the 0.5 s delay. The next 4 bring the hold
  // to 31 frames after the first move, or 0.517 s, giving one repeat; 7 more reach 0.633 s, giving
  // the second but not yet a third.
  Frame(27);  // 0.45 s
  EXPECT_EQ(Focused(), "Shop");
  Frame(4);  // past 0.5 s
  EXPECT_EQ(Focused(), "Settings");
  Frame(7);  // then every 0.1 s
  EXPECT_EQ(Focused(), "Credits");
}

TEST_F(Navigation, APressMovesTheFocusToWhatWasPressed) {
  Tap(CenterOf("Settings"));
  EXPECT_EQ(Focused(), "Settings");
  EXPECT_EQ(clicks, (Strings{"Settings"}));
  // This canvas has no backdrop, so the tap hits no element and the focus is dropped.
  Tap({50, 50});  // nothing there
  EXPECT_EQ(Focused(), "");
}

}  // namespace
}  // namespace rb::test
