/*
 * Tests locks that hide a level until a rewarded advertisement has been watched. At its first
 * frame a lock looks for its key in the store and shows or hides its overlay; a reward writes the
 * key, saves, and removes both the overlay and the loading panel. The scene builder makes one lock
 * and one overlay for each entry of keys, so a test changes keys before it calls Load.
 */
#include <gtest/gtest.h>

#include <optional>

#include "MenuFixture.h"
#include "menus/UnlockLevel.h"

namespace rb::test {
namespace {

struct UnlockLevelTest : MenuFixture {
  std::vector<std::string> keys{"unlock_level_2"};  // one lock per key listed
  std::vector<UnlockLevel*> unlocks;
  std::vector<SceneObject*> overlays;
  SceneObject* loading = nullptr;

  void SetUp() override {
    MenuFixture::SetUp();
    Register("Menu", [this](Scene& s) {
      // The builder runs again at each load of the menu. Without clearing, index 0 would still
      // point into the previous scene.
      unlocks.clear();
      overlays.clear();
      loading = &s.CreateObject("AdLoadingPanel");
      loading->SetActive(false);
      for (std::size_t i = 0; i < keys.size(); ++i) {
        SceneObject& overlay = s.CreateObject("LevelLock" + std::to_string(i));
        auto& lock = s.CreateObject("UnlockLevel" + std::to_string(i)).AddComponent<UnlockLevel>();
        lock.lockObject = &overlay;
        lock.loadingPanel = loading;
        // The fields are filled in while the scene is being built, before the first frame in which
        // the lock reads the store.
        lock.prefsName = keys[i];
        unlocks.push_back(&lock);
        overlays.push_back(&overlay);
      }
    });
  }
};

struct PresenceCase {
  const char* name;
  // Empty means that the key is not written at all, which differs from a stored 0.
  std::optional<int> stored;
  bool locked;
};

class UnlockLevelPresence : public UnlockLevelTest, public ::testing::WithParamInterface<PresenceCase> {};

TEST_P(UnlockLevelPresence, OnlyThePresenceOfTheKeyCounts) {
  // The value has to be in the store before the load, since the lock does not look again later.
  if (GetParam().stored) prefs->SetInt("unlock_level_2", *GetParam().stored, true);
  Load("Menu");
  EXPECT_EQ(overlays[0]->ActiveSelf(), GetParam().locked);
}

INSTANTIATE_TEST_SUITE_P(Keys, UnlockLevelPresence,
                         ::testing::Values(PresenceCase{"Missing", std::nullopt, true}, PresenceCase{"One", 1, false},
                                           PresenceCase{"Zero", 0, false}, PresenceCase{"Negative", -7, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(UnlockLevelTest, AWatchedAdvertisementUnlocksForGood) {
  Load("Menu");
  unlocks[0]->ShowRewardedVideo();
  EXPECT_TRUE(loading->ActiveSelf());
  EXPECT_EQ(ads->Requests(), 1);
  events.clear();
  ads->Reward(0);
  EXPECT_TRUE(log.Contains("[UnlockLevel] Rewarded video finished, разблокируем уровень!"));
  EXPECT_FALSE(loading->ActiveSelf());
  EXPECT_FALSE(overlays[0]->ActiveSelf());
  // The order matters: the value is set first, so the save that follows includes it.
  EXPECT_EQ(events, (std::vector<std::string>{"set unlock_level_2=1", "save"}));
  // A fresh scene builds a new overlay, so a hidden one here proves that the unlock came from the
  // store and not from the old object.
  Load("Menu");
  EXPECT_FALSE(overlays[0]->ActiveSelf());
}

TEST_F(UnlockLevelTest, AFailedOrClosedAdvertisementUncoversTheMenuAndKeepsTheLock) {
  Load("Menu");
  unlocks[0]->ShowRewardedVideo();
  ASSERT_TRUE(loading->ActiveSelf());
  events.clear();
  ads->Fail(0);
  EXPECT_FALSE(loading->ActiveSelf());
  EXPECT_TRUE(overlays[0]->ActiveSelf());
  // A failure may not touch the store at all, not even to write a zero, because a key with any
  // value counts as unlocked.
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(log.Contains("[UnlockLevel]"));
}

TEST_F(UnlockLevelTest, TwoLocksWithOneKeyUnlockTogetherAtTheNextLoad) {
  keys = {"unlock_level_3", "unlock_level_3"};
  Load("Menu");
  unlocks[0]->ShowRewardedVideo();
  ads->Reward(0);
  EXPECT_FALSE(overlays[0]->ActiveSelf());
  EXPECT_TRUE(overlays[1]->ActiveSelf());  // each lock reads the store only at its first frame
  Load("Menu");
  EXPECT_FALSE(overlays[0]->ActiveSelf());
  EXPECT_FALSE(overlays[1]->ActiveSelf());
}

TEST_F(UnlockLevelTest, ErasingTheProgressLocksAgain) {
  prefs->SetInt("unlock_level_2", 1, true);
  prefs->DeleteAll();
  prefs->Save();
  Load("Menu");
  EXPECT_TRUE(overlays[0]->ActiveSelf());
}

TEST_F(UnlockLevelTest, ARewardAfterTheMenuIsGoneIsDropped) {
  Load("Menu");
  unlocks[0]->ShowRewardedVideo();
  // The fixture registers just the menu, so the test needs a second scene to leave for.
  Register("Game", [](Scene&) {});
  Load("Game");
  // The answer arrives after the lock that asked for it has gone with its scene. Neither a reward
  // nor a failure may then reach the lock or write its key.
  ads->Reward(0);
  ads->Fail(0);
  EXPECT_FALSE(prefs->HasKey("unlock_level_2"));
}

}  // namespace
}  // namespace rb::test
