/*
 * Checks the typed preference keys against a store that starts empty in each test. Presence-first
 * reads ask whether the key exists and hand out a start value if it doesn't, whereas default-only
 * reads go straight to the get with its default. Writes go through the same key objects, so reader
 * and writer agree on name and type.
 */
#include "match/SavedKeys.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/Log.h"

namespace rb {
namespace {

class SavedKeysTest : public ::testing::Test {
 protected:
  SavedKeysTest() { log.SetStderrEnabled(false); }
  // Must stay above store: members are built in declaration order, and store is constructed from
  // log.
  Log log;
  PrefsStore store{log};
};

TEST_F(SavedKeysTest, EveryKeyHasItsOwnName) {
  // A set drops repeats, so two keys sharing a name would make it smaller than the array.
  std::set<std::string_view> names(keys::kFixedNames.begin(), keys::kFixedNames.end());
  EXPECT_EQ(names.size(), keys::kFixedNames.size());
  EXPECT_TRUE(keys::IsFixedName("CameraSensivity"));
  EXPECT_FALSE(keys::IsFixedName("cameraSensivity")) << "names are case-sensitive";
  EXPECT_FALSE(keys::IsFixedName("level2_unlocked"));
}

TEST_F(SavedKeysTest, PresenceFirstUsesTheFirstStartValueOnlyWhenMissing) {
  EXPECT_EQ(keys::ReadPresenceFirst(store, keys::kLevelUp), 1);
  EXPECT_EQ(keys::ReadPresenceFirst(store, keys::kSound), true);
  // The extra argument takes the place of the key's own start value.
  EXPECT_EQ(keys::ReadPresenceFirst(store, keys::kCameraSensivity, 3.5f), 3.5f) << "the camera's configured value";
  EXPECT_EQ(keys::ReadPresenceFirst(store, keys::kLanguage, "French"), "French");

  keys::Write(store, keys::kLevelUp, 4);
  keys::Write(store, keys::kSound, false);
  EXPECT_EQ(keys::ReadPresenceFirst(store, keys::kLevelUp), 4);
  EXPECT_EQ(keys::ReadPresenceFirst(store, keys::kSound), false);

  // Present with another type: the get's default, not the first-start value.
  store.SetString(keys::kLevelUp.name, "4", true);
  EXPECT_EQ(keys::ReadPresenceFirst(store, keys::kLevelUp), keys::kLevelUp.readDefault);
}

TEST_F(SavedKeysTest, DefaultOnlyNeverLooksForPresence) {
  EXPECT_EQ(keys::ReadDefaultOnly(store, keys::kSelectedWeapon), "");
  EXPECT_EQ(keys::ReadDefaultOnly(store, keys::kLevelUpMaxPoints), 100);
  keys::Write(store, keys::kSelectedWeapon, std::string("axe"));
  EXPECT_EQ(keys::ReadDefaultOnly(store, keys::kSelectedWeapon), "axe");
}

TEST_F(SavedKeysTest, IdListsDistinguishMissingFromEmpty) {
  const IdList firstStart{"knight"};
  EXPECT_EQ(keys::ReadPresenceFirst(store, keys::kUnlockedSkins, firstStart), firstStart);
  // The key now exists, so the empty list counts as stored and the knight must not come back.
  store.SetString(keys::kUnlockedSkins.name, "", true);
  EXPECT_TRUE(keys::ReadPresenceFirst(store, keys::kUnlockedSkins, firstStart).Empty());

  keys::Write(store, keys::kPurchasedWeapons, IdList::Parse("sword,,sword,axe"));
  // The blank item and the second sword are dropped, and the order of first appearance stays.
  EXPECT_EQ(store.GetString(keys::kPurchasedWeapons.name, "?"), "sword,axe");
}

TEST_F(SavedKeysTest, WritesAreImportantSoAnEqualValueLeavesTheDiskAlone) {
  keys::Write(store, keys::kMoney, 200);
  keys::Write(store, keys::kMoney, 200);
  // The second write finds 200 already stored and adds no disk write.
  EXPECT_EQ(store.WriteCount(), 1);
  EXPECT_FALSE(store.HasUnsavedChanges());
}

TEST_F(SavedKeysTest, LevelLocksArePresenceOnly) {
  const std::string prefsName = "level2_unlocked";
  auto lock = keys::LevelLockKey(prefsName);
  EXPECT_FALSE(keys::Has(store, lock));
  keys::Write(store, lock, keys::kLevelUnlockedValue);
  EXPECT_TRUE(keys::Has(store, lock));
  EXPECT_EQ(store.GetInt(prefsName, 0), 1);
}

}  // namespace
}  // namespace rb
