/*
 * Checks where UI elements end up on screen, given their anchors, pivot, offset, size and the
 * canvas scale, with y growing upwards. Most tests build a small tree, read back screen rectangles
 * and compare them with hand-worked numbers. Several read them straight after a change, without
 * running a frame, because placement must already be right by then; others run frames to exercise
 * the layout pass, size notifications and groups. The screen size comes from the input module, so
 * a resize is made there.
 */
#include <gtest/gtest.h>

#include "UiTestContext.h"
#include "engine/ui/LayoutChangeHandler.h"
#include "engine/ui/LayoutGroup.h"

namespace rb::test {
namespace {

// Compares both axes within a thousandth, since scaling by factors such as two thirds does not
// come out exact in floats.
void ExpectNear(glm::vec2 actual, glm::vec2 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

using Layout = UiTest;

TEST_F(Layout, ElementsLandWhereTheirAnchorsPivotAndSizeSayOnAnyScreen) {
  struct Case {
    const char* what;
    glm::vec2 screen;
    RectSpec rect;
    glm::vec2 min, max;
  };
  // The rectangle lists its lower anchor, upper anchor, pivot, offset and size. On an axis where
  // the anchors differ, the size is added to the stretch: across 1920 units, -40 leaves 1880,
  // centred from 20 to 1900. An empty rectangle means 100 by 100 in the centre. For portrait, the
  // width ratio 0.5625 times the height ratio 1.778 is 1, so their even blend on a logarithmic
  // scale is 1; a plain average would give 1.17.
  const Case cases[] = {
      {"centred", {1920, 1080}, {}, {910, 490}, {1010, 590}},
      {"bottom-left corner", {1920, 1080}, RectSpec::At({0, 0}, {10, 20}, {100, 50}), {10, 20}, {110, 70}},
      {"top-right corner", {1920, 1080}, RectSpec::At({1, 1}, {-10, -10}, {100, 100}), {1810, 970}, {1910, 1070}},
      {"top-left, pivot top-left", {1920, 1080}, RectSpec::At({0, 1}, {0, 0}, {200, 100}), {0, 980}, {200, 1080}},
      {"stretched with an inset", {1920, 1080}, RectSpec::Stretch(10), {10, 10}, {1910, 1070}},
      {"stretched across only",
       {1920, 1080},
       {{0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-40, 100}},
       {20, 490},
       {1900, 590}},
      {"half-size screen scales by half", {960, 540}, {}, {455, 245}, {505, 295}},
      {"720p scales by two thirds", {1280, 720}, RectSpec::At({0, 0}, {30, 30}, {300, 150}), {20, 20}, {220, 120}},
      // Portrait: width and height blend to a scale of 1, and the canvas is 1080 by 1920 units.
      {"portrait phone", {1080, 1920}, {}, {490, 910}, {590, 1010}},
      {"portrait, stretched", {1080, 1920}, RectSpec::Stretch(), {0, 0}, {1080, 1920}},
  };
  for (const Case& c : cases) {
    // Set before loading, so the canvas is built for this case's screen; the rectangle is then
    // read without a frame in between.
    input->SetScreenSize(c.screen);
    Load([&](Scene& s) { CreateUiObject(CreateCanvas(s, "Canvas"), "E", c.rect); });
    UiRect r = Get("E").GetComponent<LayoutRect>()->ScreenRect();
    ExpectNear(r.min, c.min, c.what);
    ExpectNear(r.max, c.max, c.what);
  }
}

TEST_F(Layout, ScreenToLocalIsRelativeToThePivotInCanvasUnits) {
  struct Case {
    const char* what;
    glm::vec2 screen;
    RectSpec rect;
    glm::vec2 point;
    glm::vec2 local;
    bool inside;
  };
  // The local point is the distance from the pivot divided by the scale. On the half-size screen
  // the pivot is at 480, 270, so 530 is 50 px away and gives 100 units. That is exactly the right
  // edge, and like the corner case it counts as inside.
  const Case cases[] = {
      {"the pivot itself",
       {1920, 1080},
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
       {960, 540},
       {0, 0},
       true},
      {"a corner",
       {1920, 1080},
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
       {1060, 590},
       {100, 50},
       true},
      {"outside to the right",
       {1920, 1080},
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
       {1200, 540},
       {240, 0},
       false},
      {"below, offset element", {1920, 1080}, RectSpec::At({0, 0}, {100, 100}, {50, 50}), {110, 90}, {10, -10}, false},
      {"bottom-left pivot", {1920, 1080}, RectSpec::At({0, 0}, {100, 100}, {50, 50}), {125, 125}, {25, 25}, true},
      {"half-size screen doubles the units",
       {960, 540},
       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
       {530, 270},
       {100, 0},
       true},
  };
  for (const Case& c : cases) {
    input->SetScreenSize(c.screen);
    Load([&](Scene& s) { CreateUiObject(CreateCanvas(s, "Canvas"), "E", c.rect); });
    LayoutRect* r = Get("E").GetComponent<LayoutRect>();
    // A start value that no case expects, so a call that returned true without writing the result
    // would be caught.
    glm::vec2 local(-999.0f);
    ASSERT_TRUE(r->ScreenPointToLocal(c.point, local)) << c.what;
    ExpectNear(local, c.local, c.what);
    EXPECT_EQ(r->Contains(c.point), c.inside) << c.what;
  }
}

TEST_F(Layout, ScreenToLocalFailsOffACanvasOrWhenScaledToNothingAndLeavesTheOutputAlone) {
  Load([](Scene& s) {
    SceneObject& loose = s.CreateObject("Loose");
    loose.AddComponent<LayoutRect>();
    SceneObject& flat = CreateUiObject(CreateCanvas(s, "Canvas"), "Flat");
    // A zero x scale squeezes all points onto one line, so there is no way back from the screen to
    // a local x.
    flat.GetTransform().SetLocalScale({0, 1, 1});
  });
  for (const char* name : {"Loose", "Flat"}) {
    glm::vec2 local(7, 7);
    EXPECT_FALSE(Get(name).GetComponent<LayoutRect>()->ScreenPointToLocal({960, 540}, local)) << name;
    // Callers may keep a previous value in the output, so a failed call must not write half a
    // result.
    EXPECT_EQ(local, glm::vec2(7, 7)) << name;
    EXPECT_FALSE(Get(name).GetComponent<LayoutRect>()->Contains({960, 540})) << name;
  }
  glm::vec2 local(7, 7);
  EXPECT_FALSE(Get("Loose").GetComponent<LayoutRect>()->ScreenPointToLocal({NAN, 0}, local));
}

TEST_F(Layout, ChildrenFollowTheirParentsRectangle) {
  Load([](Scene& s) {
    // Panel spans 100 to 500 across and 100 to 300 up. Corner hangs 10 units in from its top
    // right, so it ends at 490, 290 and starts 20 units before that.
    SceneObject& panel =
        CreateUiObject(CreateCanvas(s, "Canvas"), "Panel", RectSpec::At({0, 0}, {100, 100}, {400, 200}));
    CreateUiObject(panel, "Corner", RectSpec::At({1, 1}, {-10, -10}, {20, 20}));
    CreateUiObject(panel, "Fill", RectSpec::Stretch(5));
  });
  UiRect corner = Get("Corner").GetComponent<LayoutRect>()->ScreenRect();
  ExpectNear(corner.min, {470, 270}, "corner");
  UiRect fill = Get("Fill").GetComponent<LayoutRect>()->ScreenRect();
  ExpectNear(fill.min, {105, 105}, "fill");
  ExpectNear(fill.max, {495, 295}, "fill");
  // Growing the parent moves and stretches its children at once.
  Get("Panel").GetComponent<LayoutRect>()->SetSizeDelta({600, 300});
  // Panel's pivot is its bottom-left corner, so it grows right and up to 700, 400, and both
  // children are expected to follow without a frame being run.
  ExpectNear(Get("Corner").GetComponent<LayoutRect>()->ScreenRect().max, {690, 390}, "corner after");
  ExpectNear(Get("Fill").GetComponent<LayoutRect>()->ScreenRect().max, {695, 395}, "fill after");
}

// Records the size change notifications, and what the rectangle looked like at that moment.
class SizeWatcher : public Behaviour, public LayoutChangeHandler {
  RB_BEHAVIOUR(SizeWatcher)
 public:
  // Inside the parentheses the names mean the parameters, not the members of the same name. The
  // log is kept by reference, so the list passed in must outlive the component.
  SizeWatcher(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  void OnLayoutChanged(LayoutRect& rect) override {
    log.push_back(name);
    // Measured inside the callback, which shows that the rectangle already has its new size when
    // handlers are told.
    seenWidth = rect.ScreenRect().Width();
    seenLocal = GetTransform().LocalPosition();
  }
  std::vector<std::string>& log;
  std::string name;
  float seenWidth = 0;
  glm::vec3 seenLocal{0.0f};
};

TEST_F(Layout, AResizeTellsOnlyTheElementsWhoseSizeOnScreenChanged) {
  Load([this](Scene& s) {
    SceneObject& canvas = CreateCanvas(s, "Canvas");
    canvas.GetComponent<Canvas>()->SetMatchWidthOrHeight(0);  // scale by width alone
    CreateUiObject(canvas, "Stretched", RectSpec::Stretch()).AddComponent<SizeWatcher>(log, "Stretched");
    CreateUiObject(canvas, "Fixed", RectSpec::At({0, 0}, {10, 10}, {100, 100})).AddComponent<SizeWatcher>(log, "Fixed");
    CreateUiObject(canvas, "Hidden", RectSpec::Stretch()).AddComponent<SizeWatcher>(log, "Hidden");
  });
  // Being laid out for the first time is not reported as a change, so the log stays empty until a
  // real resize.
  Frame(2);
  EXPECT_TRUE(log.empty());
  // Hidden before the resize, so that it misses both size changes below.
  Get("Hidden").SetActive(false);
  // Only the height grows, from 1080 to 1200. Stretched gets taller, while Fixed keeps its 100 by
  // 100 and must stay silent.
  input->SetScreenSize({1920, 1200});  // same width: the scale stays 1
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"Stretched"}));
  EXPECT_FLOAT_EQ(Get("Stretched").GetComponent<SizeWatcher>()->seenWidth, 1920);
  log.clear();
  // The scale is now 960 / 1920 = 0.5, so even Fixed shrinks, from 100 to 50 px, and is told.
  input->SetScreenSize({960, 600});  // half the scale: everything shrinks on screen
  Frame();
  EXPECT_EQ(log, (std::vector<std::string>{"Stretched", "Fixed"}));
  EXPECT_FLOAT_EQ(Get("Stretched").GetComponent<SizeWatcher>()->seenWidth, 960);
  log.clear();
  Frame(3);
  EXPECT_TRUE(log.empty());
  // An element hidden through the change hears of it when it comes back.
  Get("Hidden").SetActive(true);
  Frame();
  // One call is enough, though the screen changed twice while it was hidden.
  EXPECT_EQ(log, (std::vector<std::string>{"Hidden"}));
}

TEST_F(Layout, AMoveThroughTheTransformBecomesTheAnchoredPositionAndSurvivesAResize) {
  Load([](Scene& s) {
    // Area's centre, where Base is anchored, is at 400, 300. Putting Base at 300, 200 therefore
    // reads back as an offset of -100, -100.
    SceneObject& area = CreateUiObject(CreateCanvas(s, "Canvas"), "Area", RectSpec::At({0, 0}, {0, 0}, {800, 600}));
    CreateUiObject(area, "Base", RectSpec{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200}});
  });
  LayoutRect* base = Get("Base").GetComponent<LayoutRect>();
  // What a floating joystick does on a press: put the base's pivot under the finger.
  Get("Base").GetTransform().SetPosition({300, 200, 0});
  ExpectNear(base->AnchoredPosition(), {-100, -100}, "adopted");
  ExpectNear(base->ScreenCenter(), {300, 200}, "centre");
  // A pass that still used the old offset would pull Base back to the centre here.
  Frame();
  ExpectNear(base->ScreenCenter(), {300, 200}, "kept by the layout pass");
  input->SetScreenSize({960, 540});
  Frame();
  ExpectNear(base->AnchoredPosition(), {-100, -100}, "after resize");
  // The offset is kept in canvas units, so at half scale the centre is (400 - 100) / 2 = 150 and
  // (300 - 100) / 2 = 100.
  ExpectNear(base->ScreenCenter(), {150, 100}, "scaled with the screen");
  base->SetAnchoredPosition({0, 0});
  ExpectNear(base->ScreenCenter(), {200, 150}, "explicit position");
}

TEST_F(Layout, AGroupStacksItsActiveChildrenWithPaddingAndSpacing) {
  Load([](Scene& s) {
    SceneObject& list = CreateUiObject(CreateCanvas(s, "Canvas"), "List", RectSpec::At({0, 0}, {100, 100}, {300, 400}));
    LayoutGroup& g = list.AddComponent<LayoutGroup>(LayoutAxis::Vertical, 5.0f);
    // The third value is the padding at the top. The first two, 10 each, narrow the children from
    // both sides.
    g.SetPadding({10, 10, 20, 0});
    g.SetStretchAcross(true);
    CreateUiObject(list, "A", RectSpec::At({0.5f, 0.5f}, {0, 0}, {50, 50}));
    // An inactive child takes neither its 70 units nor a spacing of its own; otherwise B would
    // start lower than 425.
    CreateUiObject(list, "Gone", RectSpec::At({0.5f, 0.5f}, {0, 0}, {50, 70})).SetActive(false);
    CreateUiObject(list, "B", RectSpec::At({0.5f, 0.5f}, {0, 0}, {50, 30}));
  });
  Frame();
  UiRect a = Get("A").GetComponent<LayoutRect>()->ScreenRect();
  UiRect b = Get("B").GetComponent<LayoutRect>()->ScreenRect();
  // Stretching replaces A's own width of 50 with 280, from 110 to 390. A's height of 50 is kept,
  // so it runs from 480 down to 430, and B starts 5 below that.
  ExpectNear(a.max, {390, 480}, "A top-right");  // top 500 - 20 padding, width 300 - 2 * 10
  ExpectNear(a.min, {110, 430}, "A bottom-left");
  ExpectNear(b.max, {390, 425}, "B follows A after the spacing");
  // Top padding, both active heights and a single spacing make 105; the bottom padding is 0.
  EXPECT_FLOAT_EQ(Get("List").GetComponent<LayoutGroup>()->ContentLength(), 20 + 50 + 5 + 30);
}

// The pass hands each element its parent's measure as it walks down; placing an element alone looks its
// parents up instead. Both must land every element of a deep tree (stretches, odd pivots, a scaled
// branch, a group, a canvas inside the canvas) in the same place.
TEST_F(Layout, TheLayoutPassPlacesEveryElementWhereItsOwnPlacementWould) {
  // Gives a scale of two thirds, so a scale applied twice or left out on one of the two ways shows
  // up as a difference.
  input->SetScreenSize({1280, 720});
  Load([](Scene& s) {
    SceneObject& canvas = CreateCanvas(s, "Canvas");
    SceneObject& panel =
        CreateUiObject(canvas, "Panel", {{0.1f, 0.2f}, {0.9f, 0.7f}, {0.2f, 0.8f}, {15, -25}, {-30, 40}});
    SceneObject& scaled = CreateUiObject(panel, "Scaled", {{0, 0}, {1, 1}, {0.7f, 0.3f}, {5, 5}, {-20, -20}});
    // The two axes scale differently, so mixing them up anywhere below this element would move its
    // descendants.
    scaled.GetTransform().SetLocalScale({1.5f, 0.75f, 1.0f});
    SceneObject& list = CreateUiObject(scaled, "List", RectSpec::At({1, 0}, {-10, 10}, {240, 300}));
    list.AddComponent<LayoutGroup>(LayoutAxis::Vertical, 6.0f).SetStretchAcross(true);
    for (const char* name : {"Item0", "Item1", "Item2"}) {
      SceneObject& item = CreateUiObject(list, name, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.25f, 0.6f}, {0, 0}, {80, 50}});
      SceneObject& inner =
          CreateUiObject(item, std::string(name) + "Inner", {{0.1f, 0}, {0.6f, 1}, {1, 0}, {3, -2}, {-4, -6}});
      CreateUiObject(inner, std::string(name) + "Leaf", RectSpec::At({0.3f, 0.9f}, {1, 2}, {10, 12}));
    }
    SceneObject& nested = CreateUiObject(panel, "Nested", RectSpec::At({0, 1}, {20, -20}, {300, 200}));
    nested.AddComponent<Canvas>(4);
    CreateUiObject(nested, "InNested", RectSpec::Stretch(12));
  });
  Frame();
  std::vector<std::string> names = {"Panel", "Scaled", "List", "Nested", "InNested"};
  for (const char* item : {"Item0", "Item1", "Item2"})
    for (const char* part : {"", "Inner", "Leaf"}) names.push_back(std::string(item) + part);
  // Copied before the second placement, because Apply overwrites the results of the pass.
  std::vector<UiRect> byPass;
  for (const std::string& n : names) byPass.push_back(Get(n).GetComponent<LayoutRect>()->ScreenRect());
  Get("Panel").GetComponent<LayoutRect>()->Apply();  // the whole tree again, each element on its own
  for (std::size_t i = 0; i < names.size(); ++i) {
    UiRect alone = Get(names[i]).GetComponent<LayoutRect>()->ScreenRect();
    ExpectNear(byPass[i].min, alone.min, names[i] + " min");
    ExpectNear(byPass[i].max, alone.max, names[i] + " max");
  }
  // The group really arranged its items: they stack down the list, none on another.
  EXPECT_GT(Get("Item0").GetComponent<LayoutRect>()->ScreenRect().min.y,
            Get("Item1").GetComponent<LayoutRect>()->ScreenRect().max.y - 1e-3f);
}

}  // namespace
}  // namespace rb::test
