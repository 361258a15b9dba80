/*
 * Builds a menu scene around a real SkinsShop, runs one frame and checks what the shop stored,
 * showed, played and logged. A test first seeds the preferences and adjusts the fixture's fields,
 * then calls Load, then clicks buttons or settles the pending advertisement. Load empties the
 * event list after the seeding, so the recorded writes and saves come from the shop itself.
 * Sounds() reports only clips started since its previous call, so tests call it once to discard
 * earlier clips before the action they measure.
 */
#include <gtest/gtest.h>

#include <optional>

#include "ShopFixture.h"
#include "engine/audio/AudioEmitter.h"
#include "shops/SkinsShop.h"

namespace rb::test {
namespace {

// Describes one entry of the shop list. Tests fill it by position, so the field order matters:
// {"", true, true, false} is a hole in the list, while {"viking", false, false} is an entry with
// neither button.
struct SkinSpec {
  std::string id;
  bool itemButton = true;
  bool rewardButton = true;
  bool present = true;
};

// Holds the scene description and a plain pointer to the shop that the scene owns. Change
// `entries` and `emitter` before Load, because the builder reads them while the scene loads;
// `shop` must not be used once another scene has replaced the menu.
struct SkinsShopTest : ShopFixture {
  std::vector<SkinSpec> entries{{"knight"}, {"viking"}, {"ninja"}};
  bool emitter = false;  // the shop adds one when the scene has none
  SkinsShop* shop = nullptr;

  // Registers the builder, loads the scene and runs one frame, so start-up is over when a test
  // begins its checks. The ASSERT inside leaves only this helper on failure; the calling test goes
  // on.
  void Load() {
    events.clear();
    engine.Scenes().Register("Menu", [this](Scene& s) {
      SceneObject& object = s.CreateObject("SkinsShop");
      if (emitter) object.AddComponent<AudioEmitter>();
      shop = &object.AddComponent<SkinsShop>();
      shop->unlockSound = AudioClip::Tone("unlock", 0.1);
      shop->selectSound = AudioClip::Tone("select", 0.1);
      shop->adPromptSound = AudioClip::Tone("prompt", 0.1);
      for (const SkinSpec& e : entries) {
        // A hole stays in the list as a null pointer, which is why Item checks each pointer before
        // reading its id.
        if (!e.present) {
          shop->skinItems.push_back(nullptr);
          continue;
        }
        auto item = std::make_shared<SkinItemUI>();
        item->skinId = e.id;
        SceneObject& entry = s.CreateObject("Skin_" + e.id);
        if (e.itemButton) item->itemButton = &entry.AddComponent<Button>();
        // The advertisement button sits on a child object of its own, so it can be hidden while
        // the entry stays visible. Markers reads that child's active flag.
        if (e.rewardButton) item->rewardButton = &s.CreateObject("SkinAd_" + e.id, &entry).AddComponent<Button>();
        item->lockedIndicator = &s.CreateObject("Locked", &entry);
        item->selectedIndicator = &s.CreateObject("Selected", &entry);
        shop->skinItems.push_back(std::move(item));
      }
    });
    ASSERT_TRUE(engine.Scenes().LoadNow("Menu"));
    engine.RunFrame(kFrame);
  }

  // Returns the first entry with this id, skipping holes, or null when there is none. Callers
  // dereference the result directly, so they must pass an id that is in `entries`.
  std::shared_ptr<SkinItemUI> Item(const std::string& id) const {
    for (const auto& item : shop->skinItems)
      if (item && item->skinId == id) return item;
    return nullptr;
  }
  // "selected", "locked" and "ad" for the markers and the advertisement button shown.
  std::string Markers(const std::string& id) const {
    // Each word is added with a trailing blank and the last blank is dropped, so "locked ad "
    // becomes "locked ad". An empty result means the skin is unlocked but not selected.
    auto item = Item(id);
    std::string out;
    if (item->selectedIndicator->ActiveSelf()) out += "selected ";
    if (item->lockedIndicator->ActiveSelf()) out += "locked ";
    if (item->rewardButton && item->rewardButton->Object().ActiveSelf()) out += "ad ";
    if (!out.empty()) out.pop_back();
    return out;
  }
  // The fallback text separates a key that was never written from one that holds an empty string.
  std::string Stored(const char* key) const { return prefs->GetString(key, "<missing>"); }
};

TEST_F(SkinsShopTest, AFirstStartUnlocksSelectsAndSavesTheFirstEntry) {
  Load();
  EXPECT_EQ(shop->selectedSkinId, "knight");
  EXPECT_EQ(Stored("unlocked_skins"), "knight");
  EXPECT_EQ(Stored("selected_skin"), "knight");
  // Both saves happen during Load, since the event list is emptied just before the scene is built.
  EXPECT_EQ(Saves(), 2);
  EXPECT_EQ(Markers("knight"), "selected");
  EXPECT_EQ(Markers("viking"), "locked ad");
  EXPECT_TRUE(log.Lines().empty());
}

// The key exists here but holds no id, unlike the first start, where it is absent. Both must end
// with the first entry unlocked, selected and stored.
TEST_F(SkinsShopTest, AnEmptyStoredListStillEndsWithTheFirstEntry) {
  prefs->SetString("unlocked_skins", "", true);
  Load();
  EXPECT_EQ(shop->selectedSkinId, "knight");
  EXPECT_TRUE(Item("knight")->isUnlocked);
  EXPECT_EQ(Stored("unlocked_skins"), "knight");
}

// "viking" is stored as the selection but is missing from the unlocked list. The fallback lands on
// "knight", even though "ninja" stands first in the stored text.
TEST_F(SkinsShopTest, AStoredSelectionThatIsNotUnlockedFallsBack) {
  prefs->SetString("unlocked_skins", "ninja,knight,pirate", true);
  prefs->SetString("selected_skin", "viking", true);
  Load();
  EXPECT_EQ(shop->selectedSkinId, "knight");
  EXPECT_EQ(Markers("ninja"), "");
  // An id that no entry uses survives.
  EXPECT_EQ(Stored("unlocked_skins"), "ninja,knight,pirate");
}

TEST_F(SkinsShopTest, ALockedEntryPlaysThePromptAndAsksForAnAdvertisement) {
  Load();
  // Discards whatever played during loading, so the next call reports the click alone.
  Sounds();
  Click(Item("viking")->itemButton.Get());
  EXPECT_EQ(Sounds(), std::vector<std::string>{"prompt"});
  EXPECT_EQ(ads->Requests(), 1);
  // The advertisement button asks at once without the prompt sound, while the entry button plays
  // it first. The request count is cumulative, hence 2.
  Click(Item("viking")->rewardButton.Get());
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(ads->Requests(), 2);
  EXPECT_EQ(shop->selectedSkinId, "knight");  // nothing changes until a reward
}

TEST_F(SkinsShopTest, AWatchedAdvertisementUnlocksAndSelectsTheSkin) {
  Load();
  Click(Item("ninja")->rewardButton.Get());
  Sounds();
  // Cleared after the click, so the exact list below covers only what the reward writes: both
  // keys, then a single save for the two of them.
  events.clear();
  ads->Reward(0);
  EXPECT_TRUE(Item("ninja")->isUnlocked);
  EXPECT_EQ(shop->selectedSkinId, "ninja");
  EXPECT_EQ(Markers("ninja"), "selected");
  EXPECT_EQ(Markers("knight"), "");
  // Only the unlock clip plays, although the reward also selects the skin.
  EXPECT_EQ(Sounds(), std::vector<std::string>{"unlock"});
  EXPECT_EQ(events,
            (std::vector<std::string>{"set unlocked_skins=\"knight,ninja\"", "set selected_skin=\"ninja\"", "save"}));
  EXPECT_TRUE(log.Contains("Разблокирован и выбран скин: ninja"));
}

TEST_F(SkinsShopTest, AnAdvertisementClosedEarlyChangesNothing) {
  Load();
  Click(Item("ninja")->rewardButton.Get());
  events.clear();
  ads->Fail(0);
  EXPECT_FALSE(Item("ninja")->isUnlocked);
  EXPECT_EQ(Markers("ninja"), "locked ad");
  EXPECT_TRUE(events.empty());
}

// "viking" is unlocked beforehand so that it can be selected while the advertisement for "ninja"
// is still pending. The reward has to reach the entry that asked for it, not the current
// selection.
TEST_F(SkinsShopTest, APendingRewardUnlocksItsOwnEntryWhateverWasSelectedMeanwhile) {
  prefs->SetString("unlocked_skins", "knight,viking", true);
  Load();
  Click(Item("ninja")->rewardButton.Get());
  Click(Item("viking")->itemButton.Get());
  EXPECT_EQ(shop->selectedSkinId, "viking");
  ads->Reward(0);
  EXPECT_EQ(shop->selectedSkinId, "ninja");
}

TEST_F(SkinsShopTest, SelectingAnUnlockedSkinSavesIt) {
  prefs->SetString("unlocked_skins", "knight,viking", true);
  Load();
  Sounds();
  Click(Item("viking")->itemButton.Get());
  EXPECT_EQ(Sounds(), std::vector<std::string>{"select"});
  EXPECT_EQ(Stored("selected_skin"), "viking");
  EXPECT_EQ(Markers("viking"), "selected");
  EXPECT_EQ(Markers("knight"), "");
  EXPECT_TRUE(log.Contains("Выбран скин: viking"));
}

// "knight" is already selected by the first start, so a click on it must write nothing, play
// nothing and request no advertisement.
TEST_F(SkinsShopTest, ClickingTheSelectedEntryDoesNothingAtAll) {
  Load();
  events.clear();
  Sounds();
  Click(Item("knight")->itemButton.Get());
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(Sounds().empty());
  EXPECT_EQ(ads->Requests(), 0);
}

TEST_F(SkinsShopTest, AnEntryWithOnlyAnAdvertisementButtonIsUnlockedAndSelectedByItsReward) {
  // Index 2 is "ninja". One remaining button is enough for a valid entry, so no configuration
  // warning may appear.
  entries[2].itemButton = false;
  Load();
  EXPECT_FALSE(log.Contains("Элемент скина не настроен полностью"));
  Click(Item("ninja")->rewardButton.Get());
  ads->Reward(0);
  EXPECT_EQ(shop->selectedSkinId, "ninja");
}

TEST_F(SkinsShopTest, BrokenEntriesAreReportedAndSkipped) {
  entries = {{"knight"}, {"", true, true, false}, {"viking", false, false}, {"", true, false}};
  Load();
  EXPECT_TRUE(log.Contains("Найден пустой элемент в списке скинов!"));
  EXPECT_TRUE(log.Contains("Элемент скина не настроен полностью: ID='viking', Кнопка выбора='', Кнопка рекламы=''"));
  // An empty id makes the entry invalid even with its button present. The button is reported by
  // its object's name, which is "Skin_" plus the empty id.
  EXPECT_TRUE(log.Contains("Элемент скина не настроен полностью: ID='', Кнопка выбора='Skin_', Кнопка рекламы=''"));
  EXPECT_EQ(Markers("knight"), "selected");
}

TEST_F(SkinsShopTest, AnEmptyListIsAnErrorAndSavesNothing) {
  entries.clear();
  Load();
  EXPECT_TRUE(log.Contains("Список скинов пуст в SkinsShop!"));
  EXPECT_EQ(Saves(), 0);
}

TEST_F(SkinsShopTest, AMissingEmitterIsAddedQuietly) {
  Load();
  EXPECT_NE(shop->Object().GetComponent<AudioEmitter>(), nullptr);
  EXPECT_TRUE(shop->audioSource);
  EXPECT_TRUE(log.Lines().empty());
}

// A count of one shows that the shop took the emitter already on its object and did not add a
// second.
TEST_F(SkinsShopTest, AnExistingEmitterIsUsed) {
  emitter = true;
  Load();
  EXPECT_EQ(shop->Object().GetComponents<AudioEmitter>().size(), 1u);
}

TEST_F(SkinsShopTest, ARewardArrivingAfterTheMenuIsGoneIsDropped) {
  Load();
  Click(Item("ninja")->rewardButton.Get());
  // Loading an empty scene removes the menu and the shop while the request is still open. From
  // here the test may look only at the event list and the store, because `shop` points into the
  // old scene.
  engine.Scenes().Register("Game", [](Scene&) {});
  ASSERT_TRUE(engine.Scenes().LoadNow("Game"));
  events.clear();
  ads->Reward(0);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(Stored("selected_skin"), "knight");
}

}  // namespace
}  // namespace rb::test
