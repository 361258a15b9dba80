#include <gtest/gtest.h>

#include "MenuWorld.h"
#include "engine/anim/Skeleton.h"
#include "menus/ShopPreview.h"

namespace rb::test {
namespace {

// The game's real scenes: the menu and the content's levels with their fighters.
struct WholeLoopTest : MenuWorld {
  void SetUp() override { realContent = true; }
  SceneObject* Player() { return Current().FindWithTag("Player"); }
};

TEST_F(WholeLoopTest, AWonLevelPaysTwiceAndTheBoughtWeaponFightsTheNextMatch) {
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
  EXPECT_TRUE(sword->ActiveInHierarchy());
  EXPECT_FALSE(fist->ActiveInHierarchy());
}

TEST_F(WholeLoopTest, ASkinUnlockedByAnAdvertisementIsTheNextMatchsFighter) {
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
  SceneObject* fighter = preview->Fighter();
  ASSERT_NE(fighter, nullptr);
  EXPECT_FLOAT_EQ(fighter->GetComponent<Skeleton>()->Scale(), 1.04f);  // the knight's build
  EXPECT_TRUE(fighter->FindDescendant("Axe")->ActiveInHierarchy());
  EXPECT_FALSE(fighter->FindDescendant("Fist")->ActiveInHierarchy());
  EXPECT_EQ(Current().FindAllWithTag("Player").size(), 1u);  // the earlier mannequins are hidden
  EXPECT_EQ(preview->ModelCount(), 3);                       // default+hands, knight+hands, knight+axe
  EXPECT_EQ(Current().FindAny("PreviewName")->GetComponent<TextLabel>()->Text(), "Knight");
  EXPECT_FALSE(log.Contains("[PlayerHP]"));
}

}  // namespace
}  // namespace rb::test
