/*
 * Plays the game with its real scenes and content through scripted steps, then inspects the
 * objects the script left behind. Play starts a run from a JSON script and Continue carries on
 * with the same one; both return an empty string when each step succeeded, so any other text shows
 * up as the failure. The first tests follow money, weapons and skins from the menu into a match,
 * and the later ones measure where the shop's preview and the menu's panels end up on the screen.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "MenuWorld.h"
#include "engine/anim/Skeleton.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutRect.h"
#include "menus/ShopPreview.h"

namespace rb::test {
namespace {

// The game's real scenes: the menu and the content's levels with their fighters.
struct WholeLoopTest : MenuWorld {
  void SetUp() override { realContent = true; }
  // Looks the fighter up in whichever scene is current, so it has to be called again after a scene
  // change.
  SceneObject* Player() { return Current().FindWithTag("Player"); }
};

TEST_F(WholeLoopTest, AWonLevelPaysTwiceAndTheBoughtWeaponFightsTheNextMatch) {
  // The money can be followed through the steps: the win pays 100, the doubled reward another 100,
  // and the sword takes 150 of those 200, leaving 50. The first click on the sword buys it and the
  // second one equips it. Steps with "until" wait for a state and give up at their timeout, since
  // the length of a fight or a load is not fixed.
  ASSERT_EQ(Play(R"({"ads": {"interstitial": "shown", "rewarded": "reward"}, "steps": [
    {"frames": 2},
    {"expect": {"text": ["MoneyText", "0"]}},
    {"click": "LevelButton1"},
    {"until": {"active": "StartButton"}, "timeout": 30},
    {"click": "StartButton"},
    {"until": {"scene": "Game"}, "timeout": 5},
    {"seconds": 3.5},
    {"console": "damage Ai 1000"},
    {"until": {"active": "PanelWin"}, "timeout": 30},
    {"expect": {"pref": ["money", 100]}},
    {"click": "DoubleRewardButton"},
    {"frames": 3},
    {"expect": {"pref": ["money", 200]}},
    {"click": "MenuButton"},
    {"until": {"scene": "Menu"}, "timeout": 5},
    {"frames": 2},
    {"expect": {"text": ["MoneyText", "200"]}},
    {"expect": {"text": ["LevelText", "2"]}},
    {"click": "Weapon_sword"},
    {"expect": {"text": ["MoneyText", "50"]}},
    {"click": "Weapon_sword"},
    {"expect": {"pref": ["selected_weapon", "sword"]}},
    {"click": "LevelButton1"},
    {"until": {"active": "StartButton"}, "timeout": 30},
    {"click": "StartButton"},
    {"until": {"scene": "Game"}, "timeout": 5},
    {"frames": 3}]})"),
            "");
  SceneObject* player = Player();
  ASSERT_NE(player, nullptr);
  SceneObject* sword = player->FindDescendant("Sword");
  SceneObject* fist = player->FindDescendant("Fist");
  ASSERT_NE(sword, nullptr);
  ASSERT_NE(fist, nullptr);
  // Both weapons exist under the fighter whichever is equipped, so what counts is which one is
  // active together with all its parents.
  EXPECT_TRUE(sword->ActiveInHierarchy());
  EXPECT_FALSE(fist->ActiveInHierarchy());
}

TEST_F(WholeLoopTest, ASkinUnlockedByAnAdvertisementIsTheNextMatchsFighter) {
  // The rewarded advertisement is set to succeed, and one click both unlocks the skin and selects
  // it. No second click is needed, unlike with a weapon bought for money.
  ASSERT_EQ(Play(R"({"ads": {"interstitial": "shown", "rewarded": "reward"}, "steps": [
    {"frames": 2},
    {"click": "SkinAd_viking"},
    {"frames": 2},
    {"expect": {"pref": ["selected_skin", "viking"]}},
    {"expect": {"pref": ["unlocked_skins", "default,viking"]}},
    {"click": "LevelButton1"},
    {"until": {"active": "StartButton"}, "timeout": 30},
    {"click": "StartButton"},
    {"until": {"scene": "Game"}, "timeout": 5},
    {"frames": 2}]})"),
            "");
  // The viking is the one skin built 1.08 tall.
  SceneObject* player = Player();
  ASSERT_NE(player, nullptr);
  auto* skeleton = player->GetComponent<Skeleton>();
  ASSERT_NE(skeleton, nullptr);
  EXPECT_FLOAT_EQ(skeleton->Scale(), 1.08f);
}

TEST_F(WholeLoopTest, TheShopsPreviewShowsTheSelectedSkinHoldingTheEquippedWeapon) {
  ASSERT_EQ(
      Play(R"({"prefs": {"purchased_weapons": {"string": "hands,axe"}, "unlocked_skins": {"string": "default,knight"}},
    "steps": [
    {"frames": 2},
    {"click": "Skin_knight"},
    {"click": "Weapon_axe"},
    {"frames": 2}]})"),
      "");
  auto* preview = Current().FindFirst<ShopPreview>();
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->ShownSkin(), "knight");
  EXPECT_EQ(preview->ShownWeapon(), "axe");
  // Taken after the last click, because a change of skin or weapon can bring another model to the
  // front.
  SceneObject* fighter = preview->Fighter();
  ASSERT_NE(fighter, nullptr);
  EXPECT_FLOAT_EQ(fighter->GetComponent<Skeleton>()->Scale(), 1.04f);  // the knight's build
  EXPECT_TRUE(fighter->FindDescendant("Axe")->ActiveInHierarchy());
  EXPECT_FALSE(fighter->FindDescendant("Fist")->ActiveInHierarchy());
  EXPECT_EQ(Current().FindAllWithTag("Player").size(), 1u);  // the earlier mannequins are hidden
  EXPECT_EQ(preview->ModelCount(), 3);                       // default+hands, knight+hands, knight+axe
  EXPECT_EQ(Current().FindAny("PreviewName")->GetComponent<TextLabel>()->Text(), "Knight");
  EXPECT_FALSE(log.Contains("[PlayerHP]"));
  EXPECT_FALSE(log.Contains("Locale: no text"));  // the shop's per-weapon wording is looked up quietly
}

// Every weapon in the hand of the smallest and the tallest build stays inside the preview's pane, the
// long pitchforks too, and clear of the name under the fighter.
TEST_F(WholeLoopTest, EveryWeaponOfEveryBuildStaysInsideThePreviewsFrame) {
  // All the weapons and both skins are owned beforehand, so the clicks below equip them and never
  // try to buy.
  ASSERT_EQ(Play(R"({"prefs": {"purchased_weapons": {"string": "hands,sword,axe,mace,pitchforks"},
    "unlocked_skins": {"string": "default,ninja,viking"}}, "steps": [{"frames": 2}]})"),
            "");
  // The camera, the pane and the name's rectangle are fetched once and serve all ten combinations,
  // two skins by five weapons.
  const Camera* camera = Camera::FindMain(Current());
  ASSERT_NE(camera, nullptr);
  const LayoutRect* frame = Current().FindAny("FighterPreview")->GetComponent<LayoutRect>();
  const LayoutRect* name = Current().FindAny("PreviewName")->GetComponent<LayoutRect>();
  glm::vec2 screen = frame->RootCanvas()->ScreenSize();
  UiRect pane = frame->ScreenRect();
  for (const char* skin : {"ninja", "viking"}) {
    for (const char* weapon : {"hands", "sword", "axe", "mace", "pitchforks"}) {
      SCOPED_TRACE(std::string(skin) + " " + weapon);
      // Doubled braces come out of the formatting as single ones, and the two empty pairs take the
      // skin and the weapon.
      ASSERT_EQ(Continue(fmt::format(R"({{"steps": [{{"click": "Skin_{}"}}, {{"click": "Weapon_{}"}},
        {{"frames": 3}}]}})",
                                     skin, weapon)),
                "");
      // Fetched anew in each round, since the fighter shown changes with the skin and the weapon.
      SceneObject* fighter = Current().FindFirst<ShopPreview>()->Fighter();
      ASSERT_NE(fighter, nullptr);
      // The limits start inside out, so the first projected point sets both of them.
      glm::vec2 lo(1e9f), hi(-1e9f);
      for (const MeshRenderer* mr : fighter->GetComponentsInChildren<MeshRenderer>()) {
        MeshBounds b = mr->GetMesh()->Bounds();
        // Read from right to left: the mesh's pose is applied first, then the object's place in
        // the world.
        glm::mat4 m = mr->Object().GetTransform().WorldMatrix() * mr->MeshPose();
        // These four corners cover each pairing of the lowest and highest x and y, with z
        // following x.
        for (glm::vec3 c : {b.min, b.max, glm::vec3(b.min.x, b.max.y, b.min.z), glm::vec3(b.max.x, b.min.y, b.max.z)}) {
          glm::vec2 p(camera->WorldToScreenPoint(glm::vec3(m * glm::vec4(c, 1.0f)), screen));
          lo = glm::min(lo, p);
          hi = glm::max(hi, p);
        }
      }
      EXPECT_GE(lo.x, pane.min.x);
      EXPECT_LE(hi.x, pane.max.x);
      // Screen y grows upwards here, so the name's max.y is its upper edge. The feet may dip 8
      // units below it: with the edge at 100, anything from 92 up passes.
      EXPECT_GE(lo.y, name->ScreenRect().max.y - 8.0f);  // the feet above the name
      EXPECT_LE(hi.y, pane.max.y);
    }
  }
}

// The menu's panels are laid out across a 16:9 screen. At any other shape of window they stay apart and
// inside it: on a 4:3 or 16:10 window the shops used to cover each other and the settings bar ran off
// both sides.
TEST_F(WholeLoopTest, AtAnyShapeOfWindowTheMenusPanelsStayApartAndOnTheScreen) {
  ASSERT_EQ(Play(R"({"steps": [{"frames": 2}]})"), "");
  // The order of the names is also the order of rects below, so one index finds both the rectangle
  // and the name to report.
  const char* const panels[] = {"LevelPanel", "MoneyPanel", "LevelsPanel",  "FighterPreview",
                                "WeaponShop", "SkinsShop",  "SettingsPanel"};
  // The shapes are 16:9, 4:3, 16:10 and one wider than 16:9, so the layout is tried on either side
  // of the shape it was drawn for.
  for (glm::vec2 screen : {glm::vec2(1280, 720), glm::vec2(800, 600), glm::vec2(1920, 1200), glm::vec2(2560, 1080)}) {
    SCOPED_TRACE(testing::Message() << screen.x << "x" << screen.y);
    engine.Service<Input>()->SetScreenSize(screen);
    // Two frames run after the size has changed, so the layout can follow before the rectangles
    // are read.
    ASSERT_EQ(Continue(R"({"steps": [{"frames": 2}]})"), "");
    std::vector<UiRect> rects;
    for (const char* name : panels) {
      const SceneObject* o = Current().FindAny(name);
      ASSERT_NE(o, nullptr) << name;
      UiRect r = o->GetComponent<LayoutRect>()->ScreenRect();
      // Half a unit of slack on each side absorbs rounding when the layout is scaled.
      EXPECT_GE(r.min.x, -0.5f) << name;
      EXPECT_GE(r.min.y, -0.5f) << name;
      EXPECT_LE(r.max.x, screen.x + 0.5f) << name;
      EXPECT_LE(r.max.y, screen.y + 0.5f) << name;
      rects.push_back(r);
    }
    // The inner loop starts past i, so each pair is compared once and no panel with itself: 21
    // pairs for seven panels.
    for (std::size_t i = 0; i < rects.size(); ++i)
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        // Two rectangles are apart if there is a gap along either axis. The slack lets neighbours
        // touch: a right edge at 400.3 beside a left edge at 400 passes, because 400.3 is not
        // above 400.5.
        const bool apart = rects[i].max.x <= rects[j].min.x + 0.5f || rects[j].max.x <= rects[i].min.x + 0.5f ||
                           rects[i].max.y <= rects[j].min.y + 0.5f || rects[j].max.y <= rects[i].min.y + 0.5f;
        EXPECT_TRUE(apart) << panels[i] << " and " << panels[j];
      }
  }
}

}  // namespace
}  // namespace rb::test
