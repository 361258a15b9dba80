/*
 * Runs a real WeaponShop in a scene built in code, together with a wallet and a panel for refused
 * purchases. ShopOptions decides which pieces exist or are linked, Load seeds the money and starts
 * the scene, and the tests then click entries and compare markers, money, sounds, log lines and
 * stored keys. The first click on an affordable weapon buys it and a second one equips it.
 * Preferences outlive a scene, so calling Load again stands for the next visit to the shop.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ShopFixture.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/ui/TextLabel.h"
#include "match/MoneyGame.h"
#include "shops/WeaponShop.h"

namespace rb::test {
namespace {

// One entry as a test describes it; `present` false puts a hole in the list.
struct EntrySpec {
  // Filled by position in the tests: {"sword", 150, false} has no button, and {"", 0, true, false}
  // is a hole.
  std::string id;
  int price = 0;
  bool button = true;
  bool present = true;
};

// Lists what the scene contains. Build reads it while the scene loads, so a test must change it
// before calling Load. `walletLinked` has no effect when `wallet` is false, as there is nothing to
// link.
struct ShopOptions {
  std::vector<EntrySpec> entries{{"hands", 0}, {"sword", 150}, {"axe", 300}};
  bool wallet = true;
  bool walletLinked = true;  // the shop's moneyGame field set in the scene
  bool panel = true;
  bool emitter = true;
  bool sounds = true;
};

// The three pointers refer to objects of the current scene and are set again by every Build, so a
// test must not keep copies of them across a second Load.
struct WeaponShopTest : ShopFixture {
  ShopOptions options;
  WeaponShop* shop = nullptr;
  MoneyGame* wallet = nullptr;
  SceneObject* panel = nullptr;

  // Without an argument the stored money is left alone, which lets a second Load continue with the
  // earlier balance. Seeding comes before the clear, so it never shows up among the shop's own
  // events.
  void Load(std::optional<int> money = std::nullopt) {
    if (money) prefs->SetInt("money", *money, true);
    events.clear();
    engine.Scenes().Register("Menu", [this](Scene& s) { Build(s); });
    ASSERT_TRUE(engine.Scenes().LoadNow("Menu"));
    engine.RunFrame(kFrame);
  }

  void Build(Scene& s) {
    // Reset first, so that a scene built without a wallet does not leave a pointer into the
    // previous scene.
    wallet = nullptr;
    if (options.wallet) {
      wallet = &s.CreateObject("MoneyGame").AddComponent<MoneyGame>();
      wallet->moneyText = &s.CreateObject("MoneyText").AddComponent<TextLabel>();
    }
    SceneObject& object = s.CreateObject("WeaponShop");
    if (options.emitter) object.AddComponent<AudioEmitter>();
    shop = &object.AddComponent<WeaponShop>();
    if (options.walletLinked && wallet) shop->moneyGame = wallet;
    // The panel object is created even when it is not linked, so a test can check that the shop
    // leaves an unlinked panel alone. It starts shown, and a linked one is expected to be hidden
    // by initialisation.
    panel = &s.CreateObject("NotEnoughMoneyPanel");
    if (options.panel) shop->notEnoughMoneyPanel = panel;
    if (options.sounds) {
      shop->purchaseSound = AudioClip::Tone("buy", 0.1);
      shop->selectSound = AudioClip::Tone("select", 0.1);
      shop->notEnoughMoneySound = AudioClip::Tone("nomoney", 0.1);
    }
    for (const EntrySpec& e : options.entries) {
      if (!e.present) {
        shop->weaponItems.push_back(nullptr);
        continue;
      }
      auto item = std::make_shared<WeaponItemUI>();
      item->weaponId = e.id;
      item->price = e.price;
      SceneObject& entry = s.CreateObject("Weapon_" + e.id);
      if (e.button) item->itemButton = &entry.AddComponent<Button>();
      item->priceText = &s.CreateObject("Price", &entry).AddComponent<TextLabel>();
      item->purchasedIndicator = &s.CreateObject("Owned", &entry);
      item->lockedIndicator = &s.CreateObject("Locked", &entry);
      item->selectedIndicator = &s.CreateObject("Equipped", &entry);
      shop->weaponItems.push_back(std::move(item));
    }
  }

  // Skips holes and returns the first match, or null for an unknown id. ClickEntry and Markers
  // dereference the result, so they need an id that exists.
  std::shared_ptr<WeaponItemUI> Item(const std::string& id) const {
    for (const auto& item : shop->weaponItems)
      if (item && item->weaponId == id) return item;
    return nullptr;
  }
  void ClickEntry(const std::string& id) { Click(Item(id)->itemButton.Get()); }

  // The markers of one entry: "equipped", "owned", "locked" and the price label when shown.
  std::string Markers(const std::string& id) const {
    auto item = Item(id);
    std::string out;
    if (item->selectedIndicator->ActiveSelf()) out += "equipped ";
    if (item->purchasedIndicator->ActiveSelf()) out += "owned ";
    if (item->lockedIndicator->ActiveSelf()) out += "locked ";
    // The price is added without a trailing blank, so the trim below tests for one: "owned "
    // becomes "owned", while "locked price 150" stays whole. A shown label with empty text comes
    // out as just "price".
    if (item->priceText->Object().ActiveSelf()) out += "price " + item->priceText->Text();
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  std::string Stored(const char* key) const { return prefs->GetString(key, "<missing>"); }
};

TEST_F(WeaponShopTest, AFirstStartOwnsEquipsAndSavesTheFirstEntry) {
  Load();
  ASSERT_TRUE(shop->Initialized());
  EXPECT_EQ(shop->selectedWeaponId, "hands");
  EXPECT_EQ(Stored("purchased_weapons"), "hands");
  EXPECT_EQ(Stored("selected_weapon"), "hands");
  EXPECT_EQ(Saves(), 2);  // the loading fallback, then the end of initialisation
  EXPECT_EQ(Markers("hands"), "equipped");
  EXPECT_EQ(Markers("sword"), "locked price 150");
  EXPECT_EQ(Markers("axe"), "locked price 300");
  EXPECT_FALSE(panel->ActiveSelf());
  EXPECT_EQ(log.Lines().size(), 0u);
}

// The first entry is configured at 40, and initialisation must reset it to 0 and mark it as owned.
TEST_F(WeaponShopTest, TheStartingWeaponIsFreeWhateverItsConfiguredPrice) {
  options.entries[0].price = 40;
  Load();
  EXPECT_EQ(Item("hands")->price, 0);
  EXPECT_TRUE(Item("hands")->isPurchased);
}

// One row of stored input and expected result. An absent optional leaves its key unwritten, while
// "" writes an empty string; the two are different inputs.
struct SavedListCase {
  // Becomes part of the generated test name, so it must be unique and made only of characters that
  // are valid in an identifier.
  const char* name;
  std::optional<std::string> purchased;
  std::optional<std::string> selected;
  std::vector<std::string> ownedEntries;  // entries flagged owned after initialisation
  std::string equipped;
  std::string written;  // "purchased_weapons" after initialisation
};

class WeaponShopSavedLists : public WeaponShopTest, public ::testing::WithParamInterface<SavedListCase> {};

TEST_P(WeaponShopSavedLists, AreReadPieceByPieceAndWrittenBack) {
  const SavedListCase& c = GetParam();
  if (c.purchased) prefs->SetString("purchased_weapons", *c.purchased, true);
  if (c.selected) prefs->SetString("selected_weapon", *c.selected, true);
  Load();
  // Collected in shop order, not in stored order. For "sword,hands,sword" the owned entries are
  // hands then sword, while the text written back is "sword,hands".
  std::vector<std::string> owned;
  for (const auto& item : shop->weaponItems)
    if (item->isPurchased) owned.push_back(item->weaponId);
  EXPECT_EQ(owned, c.ownedEntries);
  EXPECT_EQ(shop->selectedWeaponId, c.equipped);
  EXPECT_EQ(Stored("purchased_weapons"), c.written);
  EXPECT_EQ(Stored("selected_weapon"), c.equipped);
}

// Ids are matched exactly and unknown ones are kept: in "hands, sword" the second piece begins
// with a blank, so the sword is not owned, yet the text survives unchanged. In the last row the
// starting weapon is appended to "axe", giving "axe,hands", and the empty selection ends on the
// axe.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeaponShopSavedLists,
    ::testing::Values(
        SavedListCase{"EmptyButPresent", "", std::nullopt, {"hands"}, "hands", "hands"},
        SavedListCase{"TwoCommasInARow", "hands,,sword", "sword", {"hands", "sword"}, "sword", "hands,sword"},
        SavedListCase{"ABlankAfterAComma", "hands, sword", "hands", {"hands"}, "hands", "hands, sword"},
        SavedListCase{"ARepeatedId", "sword,hands,sword", "sword", {"hands", "sword"}, "sword", "sword,hands"},
        SavedListCase{"AnIdNoEntryUses", "hands,laser", "hands", {"hands"}, "hands", "hands,laser"},
        SavedListCase{"AnEquippedIdNotOwned", "hands,sword", "axe", {"hands", "sword"}, "hands", "hands,sword"},
        SavedListCase{"OnlyALaterEntryOwned", "axe", "", {"hands", "axe"}, "axe", "axe,hands"}),
    [](const auto& info) { return info.param.name; });

TEST_F(WeaponShopTest, ExactMoneyBuysTheWeaponWithoutEquippingIt) {
  Load(150);
  events.clear();
  Sounds();
  // Taken after loading, so the final check counts only the writes to disk caused by this
  // purchase.
  const int writes = prefs->WriteCount();
  ClickEntry("sword");
  EXPECT_EQ(wallet->money, 0);
  EXPECT_EQ(wallet->moneyText->Text(), "0");
  EXPECT_EQ(Markers("sword"), "owned");
  EXPECT_EQ(Markers("hands"), "equipped");
  EXPECT_EQ(shop->selectedWeaponId, "hands");
  EXPECT_EQ(Sounds(), std::vector<std::string>{"buy"});
  EXPECT_TRUE(log.Contains("Куплено оружие: sword за 150"));
  // The wallet's key, then the shop's two keys, then the save: recorded in that order, and all on
  // disk in one write, so a crash cannot take the money without the weapon.
  EXPECT_EQ(events, (std::vector<std::string>{"set money=0", "set purchased_weapons=\"hands,sword\"",
                                              "set selected_weapon=\"hands\"", "save"}));
  EXPECT_EQ(prefs->WriteCount(), writes + 1);
}

TEST_F(WeaponShopTest, ASecondClickEquipsTheBoughtWeapon) {
  Load(500);
  ClickEntry("sword");
  // Called between the clicks to discard the purchase sound; only the select sound of the second
  // click may remain.
  Sounds();
  events.clear();
  ClickEntry("sword");
  EXPECT_EQ(shop->selectedWeaponId, "sword");
  EXPECT_EQ(Markers("sword"), "equipped");
  EXPECT_EQ(Markers("hands"), "owned");
  EXPECT_EQ(Sounds(), std::vector<std::string>{"select"});
  EXPECT_TRUE(log.Contains("Выбрано оружие: sword"));
  EXPECT_EQ(Stored("selected_weapon"), "sword");
  // 500 minus 150 leaves 350; equipping a weapon already owned costs nothing.
  EXPECT_EQ(wallet->money, 350);
}

TEST_F(WeaponShopTest, ClickingTheEquippedEntryDoesNothingAtAll) {
  Load();
  events.clear();
  Sounds();
  log.Clear();
  ClickEntry("hands");
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(Sounds().empty());
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(WeaponShopTest, TooLittleMoneyRefusesAndShowsThePanelForThreeSeconds) {
  // One short of the price of 150, the closest balance that must still be refused.
  Load(149);
  events.clear();
  Sounds();
  ClickEntry("sword");
  EXPECT_TRUE(log.Contains("Недостаточно средств для покупки sword. Нужно: 150, Есть: 149"));
  EXPECT_EQ(Sounds(), std::vector<std::string>{"nomoney"});
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(Markers("sword"), "locked price 150");
  EXPECT_TRUE(panel->ActiveSelf());
  // The two checks fall at about 2.9 and 3.1 seconds, leaving room on both sides of the
  // three-second limit for the length of a frame.
  engine.RunSeconds(2.9);
  EXPECT_TRUE(panel->ActiveSelf());
  engine.RunSeconds(0.2);
  EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(WeaponShopTest, ASecondRefusalKeepsThePanelUpThreeSecondsAfterIt) {
  Load(0);
  ClickEntry("sword");
  engine.RunSeconds(2.0);
  ClickEntry("axe");
  engine.RunSeconds(2.5);  // 4.5 s after the first refusal
  EXPECT_TRUE(panel->ActiveSelf());
  // Now about 3.1 seconds after the second refusal. The earlier check came 2.5 seconds after it,
  // when a timer left over from the first refusal would already have hidden the panel.
  engine.RunSeconds(0.6);
  EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(WeaponShopTest, ThePanelWaitsForGameTime) {
  Load(0);
  ClickEntry("sword");
  // A time scale of zero stops game time while frames keep running, so the panel's three seconds
  // never pass.
  engine.GetTime().SetTimeScale(0.0f);
  engine.RunFrames(400);
  EXPECT_TRUE(panel->ActiveSelf());
}

TEST_F(WeaponShopTest, ANegativePriceIsWarnedAboutAndMadeFree) {
  options.entries[1].price = -5;
  Load(20);
  EXPECT_TRUE(log.Contains("Цена для оружия 'sword' отрицательная (-5). Устанавливаю 0."));
  // A price of 0 hides the price label, but the weapon still starts locked and takes a click to
  // acquire. That click follows the normal purchase path and leaves the 20 untouched.
  EXPECT_EQ(Markers("sword"), "locked");
  ClickEntry("sword");
  EXPECT_TRUE(Item("sword")->isPurchased);
  EXPECT_EQ(wallet->money, 20);
  EXPECT_TRUE(log.Contains("Куплено оружие: sword за 0"));
}

TEST_F(WeaponShopTest, BrokenEntriesAreReportedAndSkippedWhileTheOthersWork) {
  // In order: a valid entry, a hole, an entry without a button, an entry without an id, and a
  // valid entry. The axe at the end shows that the broken ones do not stop the loop.
  options.entries = {{"hands", 0}, {"", 0, true, false}, {"sword", 150, false}, {"", 50}, {"axe", 300}};
  Load(300);
  EXPECT_TRUE(log.Contains("Найден пустой элемент в списке оружия!"));
  EXPECT_TRUE(log.Contains("Элемент оружия не настроен полностью: ID='sword', Кнопка=''"));
  EXPECT_TRUE(log.Contains("Элемент оружия не настроен полностью: ID='', Кнопка='Weapon_'"));
  EXPECT_EQ(Markers("sword"), "equipped owned locked price");  // never drawn: as the scene built it
  ClickEntry("axe");
  EXPECT_TRUE(Item("axe")->isPurchased);
  EXPECT_EQ(wallet->money, 0);
}

TEST_F(WeaponShopTest, EachButtonCarriesExactlyOneShopHandler) {
  Load();
  Button* button = Item("sword")->itemButton.Get();
  // With two handlers, one click could buy the weapon and equip it straight away, since a click on
  // an owned weapon equips it.
  EXPECT_EQ(button->OnClick().RuntimeListenerCount(), 1);
}

TEST_F(WeaponShopTest, AnEmptyListIsAnErrorAndSavesNothing) {
  options.entries.clear();
  Load();
  EXPECT_TRUE(log.Contains("Список оружия пуст в WeaponShop!"));
  EXPECT_EQ(Saves(), 0);
  // The key must stay absent altogether, which a later start can tell from an empty list.
  EXPECT_FALSE(prefs->HasKey("purchased_weapons"));
}

TEST_F(WeaponShopTest, AWalletNotLinkedIsSearchedFor) {
  options.walletLinked = false;
  Load(150);
  EXPECT_TRUE(log.Contains("Не установлена ссылка на MoneyGame в WeaponShop!"));
  // The missing link is reported, but the search through the scene succeeds, so the second message
  // must not appear. The purchase then proves that the wallet found is the one charged.
  EXPECT_FALSE(log.Contains("MoneyGame не найден на сцене!"));
  ClickEntry("sword");
  EXPECT_EQ(wallet->money, 0);
}

TEST_F(WeaponShopTest, WithoutAnyWalletTheShopStaysUninitialised) {
  options.wallet = false;
  Load();
  EXPECT_TRUE(log.Contains("MoneyGame не найден на сцене!"));
  EXPECT_FALSE(shop->Initialized());
  EXPECT_EQ(Saves(), 0);
  EXPECT_TRUE(panel->ActiveSelf());  // not even hidden
  // The shop stops before connecting its buttons, so no click can reach a purchase without a
  // wallet.
  EXPECT_EQ(Item("sword")->itemButton->OnClick().ListenerCount(), 0);
}

TEST_F(WeaponShopTest, AMissingPanelOnlyCostsTheRefusalItsPanel) {
  options.panel = false;
  Load(0);
  EXPECT_TRUE(log.Contains("Панель 'Недостаточно средств' не установлена в WeaponShop."));
  Sounds();
  ClickEntry("sword");
  EXPECT_EQ(Sounds(), std::vector<std::string>{"nomoney"});
  EXPECT_TRUE(panel->ActiveSelf());  // the unlinked object is left alone
}

TEST_F(WeaponShopTest, WithoutAnEmitterTheShopIsSilentButWorks) {
  options.emitter = false;
  Load(150);
  EXPECT_TRUE(log.Contains("На объекте WeaponShop отсутствует компонент AudioSource!"));
  Sounds();
  ClickEntry("sword");
  EXPECT_TRUE(Sounds().empty());
  EXPECT_TRUE(Item("sword")->isPurchased);
  // The clips are set and only the emitter is missing, so the warning about an empty clip must not
  // be logged.
  EXPECT_FALSE(log.Contains("Попытка воспроизвести пустой AudioClip."));
}

TEST_F(WeaponShopTest, AMissingClipIsWarnedAbout) {
  options.sounds = false;
  Load(150);
  ClickEntry("sword");
  // Exactly one: the purchase tries to play its clip, and loading the shop tries none.
  EXPECT_EQ(log.Count("Попытка воспроизвести пустой AudioClip."), 1);
}

TEST_F(WeaponShopTest, TheNextShopReadsWhatThisOneSaved) {
  Load(500);
  ClickEntry("axe");
  ClickEntry("axe");
  // Loaded without an amount, so the shop starts from what was saved: the axe bought for 300 and
  // equipped by the second click, and 200 left of the 500.
  Load();
  EXPECT_EQ(shop->selectedWeaponId, "axe");
  EXPECT_EQ(Markers("axe"), "equipped");
  EXPECT_EQ(Markers("hands"), "owned");
  EXPECT_EQ(wallet->money, 200);
}

}  // namespace
}  // namespace rb::test
