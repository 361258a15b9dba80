/*
 * Runs a wallet component against a menu scene, a simulated advertisement source and the
 * preference store. A test that needs a balance seeds the store before loading the menu, because
 * the wallet picks it up at load; changes then show in the field, the label and the key "money".
 * Rewards arrive through a callback, so the balance moves only once the advertisement reports
 * back.
 */
#include <gtest/gtest.h>

#include "LevelFixture.h"
#include "match/MoneyGame.h"

namespace rb::test {
namespace {

// A menu-like scene: the wallet and its label.
struct MoneyGameTest : LevelFixture {
  MoneyGame* wallet = nullptr;
  void SetUp() override {
    LevelFixture::SetUp();
    // The builder runs on each load, so wallet points at the object of the latest menu.
    engine.Scenes().Register("Menu", [this](Scene& s) {
      auto& label = s.CreateObject("MoneyText").AddComponent<TextLabel>();
      wallet = &s.CreateObject("MoneyGame").AddComponent<MoneyGame>();
      wallet->moneyText = &label;
    });
  }
  void LoadMenu() {
    ASSERT_TRUE(engine.Scenes().LoadNow("Menu"));
    engine.RunFrame(kFrame);
  }
};

TEST_F(MoneyGameTest, AnEmptyStoreShowsZeroAndWritesNothing) {
  LoadMenu();
  EXPECT_EQ(wallet->money, 0);
  EXPECT_EQ(Text("MoneyText"), "0");
  EXPECT_FALSE(prefs->HasKey("money"));
}

TEST_F(MoneyGameTest, AWatchedBonusAdvertisementPaysFiveHundred) {
  LoadMenu();
  wallet->ShowReward();
  EXPECT_EQ(ads->Requests(), 1);
  EXPECT_EQ(wallet->money, 0);
  ads->Reward();
  EXPECT_EQ(wallet->money, 500);
  EXPECT_EQ(Text("MoneyText"), "500");
  EXPECT_EQ(prefs->GetInt("money", -1), 500);
}

TEST_F(MoneyGameTest, AnUnfinishedAdvertisementPaysNothing) {
  prefs->SetInt("money", 30, true);
  LoadMenu();
  wallet->ShowReward();
  ads->CloseLatest();
  EXPECT_EQ(wallet->money, 30);
  EXPECT_EQ(Text("MoneyText"), "30");
}

TEST_F(MoneyGameTest, APurchaseSubtractsItsPrice) {
  prefs->SetInt("money", 120, true);
  LoadMenu();
  EXPECT_EQ(Text("MoneyText"), "120");
  wallet->MinusMoney(120);
  EXPECT_EQ(wallet->money, 0);
  EXPECT_EQ(Text("MoneyText"), "0");
  EXPECT_EQ(prefs->GetInt("money", -1), 0);
}

TEST_F(MoneyGameTest, AWinInALevelReachesTheWalletAtTheNextMenu) {
  prefs->SetInt("money", 10, true);
  config.moneyaddWin = 75;
  config.lineUps = {LineUp(1, {100})};
  Load();
  RunCountdown();
  KillAllEnemies();
  engine.RunSeconds(3.05);
  LoadMenu();
  // 10 stored before the level plus 75 for the win.
  EXPECT_EQ(wallet->money, 85);
  EXPECT_EQ(Text("MoneyText"), "85");
}

TEST_F(MoneyGameTest, ABonusArrivingAfterTheMenuIsGoneIsDropped) {
  LoadMenu();
  wallet->ShowReward();
  // Loading the level takes the menu away, so the late reward is checked through the store and
  // wallet is no longer read.
  Load();
  ads->Reward();
  EXPECT_FALSE(prefs->HasKey("money"));
}

}  // namespace
}  // namespace rb::test
