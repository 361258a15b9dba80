// Where the developer's statistics box goes: clear of whatever the UI drew.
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

}  // namespace
}  // namespace rb::test
