// Where the developer's statistics box goes: clear of whatever the UI drew, and off the open console.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/UiRenderer.h"

namespace rb::test {
namespace {

TEST(OverlayPlacement, TheBoxGoesWhereTheUiLeavesRoomAndBottomMiddleWhenAllIsClear) {
  const glm::ivec2 screen(1280, 720);
  const glm::vec2 size(400, 100);
  // A level's HUD: the player's panel top left, the clock top middle, the enemies' bars top right.
  const std::vector<ScreenRect> hud = {{21, 21, 347, 127}, {553, 21, 173, 64}, {992, 66, 267, 60}};
  // The touch controls: the stick's reach bottom left (where it shows under the thumb), the buttons
  // bottom right.
  const std::vector<ScreenRect> touch = {{27, 320, 413, 373}, {820, 553, 127, 127}, {973, 520, 160, 160}};
  struct Case {
    const char* what;
    std::vector<ScreenRect> taken;
    glm::vec2 expected;
  };
  std::vector<ScreenRect> both = hud;
  both.insert(both.end(), touch.begin(), touch.end());
  // A row of buttons at the bottom middle of a menu: the bottom left corner is free.
  std::vector<ScreenRect> menu = hud;
  menu.push_back({440, 560, 400, 160});
  // Bottom middle in the touch layout would cover the block button, the left edge the stick's reach.
  for (const Case& c : {Case{"nothing drawn", {}, {440, 612}}, Case{"the desktop HUD", hud, {440, 612}},
                        Case{"a menu's bottom row", menu, {8, 612}}, Case{"the touch HUD", both, {872, 310}}}) {
    SCOPED_TRACE(c.what);
    ScreenRect box = UiRenderer::PlaceClear(screen, size, 8.0f, c.taken);
    EXPECT_EQ(box.Min(), c.expected);
    EXPECT_EQ(glm::vec2(box.width, box.height), size);
    for (const ScreenRect& t : c.taken) {
      bool apart =
          box.x >= t.x + t.width || t.x >= box.x + box.width || box.y >= t.y + t.height || t.y >= box.y + box.height;
      EXPECT_TRUE(apart) << t.x << "," << t.y;
    }
  }
}

bool Apart(const ScreenRect& a, const ScreenRect& b) {
  return a.x >= b.x + b.width || b.x >= a.x + a.width || a.y >= b.y + b.height || b.y >= a.y + a.height;
}

// The menu fills the bottom and the sides, so the UI leaves room only at the top, where the console
// opens: the box stays off the console and covers a little of the menu instead. Only on a screen too
// small for both does it meet the console, where it covers least.
TEST(OverlayPlacement, TheBoxKeepsOffTheOpenConsoleWhileTheScreenHasRoomForBoth) {
  struct Case {
    const char* what;
    glm::ivec2 screen;
    glm::vec2 size;
    bool roomForBoth;
  };
  for (const Case& c : {Case{"1280x720", {1280, 720}, {460, 110}, true}, Case{"800x600", {800, 600}, {390, 100}, true},
                        Case{"a strip", {800, 150}, {390, 100}, false}}) {
    SCOPED_TRACE(c.what);
    const float w = static_cast<float>(c.screen.x), h = static_cast<float>(c.screen.y);
    const ScreenRect console{0, 0, w, h / 3};
    // The menu's panels: a bottom bar and a column down each side below the title row.
    const std::vector<ScreenRect> menu = {
        {0, h * 0.75f, w, h * 0.25f}, {0, h * 0.2f, w * 0.45f, h * 0.55f}, {w * 0.55f, h * 0.2f, w * 0.45f, h * 0.55f}};
    const ScreenRect alone = UiRenderer::PlaceClear(c.screen, c.size, 8.0f, menu);
    ScreenRect box = UiRenderer::PlaceClear(c.screen, c.size, 8.0f, menu, {console});
    if (c.roomForBoth) {
      EXPECT_FALSE(Apart(alone, console)) << "the UI alone would put it under the console";
      EXPECT_TRUE(Apart(box, console)) << box.x << "," << box.y;
    } else {
      // No spot is clear of it: the console counts as UI, and the box covers the least of both.
      std::vector<ScreenRect> all = menu;
      all.push_back(console);
      EXPECT_FALSE(Apart(box, console));
      EXPECT_EQ(box.Min(), UiRenderer::PlaceClear(c.screen, c.size, 8.0f, all).Min());
    }
    EXPECT_EQ(glm::vec2(box.width, box.height), c.size);
  }
}

}  // namespace
}  // namespace rb::test
