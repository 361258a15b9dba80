/*
 * Checks how LevelUpManager loads, raises, shows and stores the player's level. Tests seed the
 * preference store, call Load to build a scene whose manager reads it, then call AddPoints and
 * compare the manager's fields with the label, the bar and the stored keys. The store outlives a
 * scene, so tests that load repeatedly empty it before each case.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "LevelFixture.h"

namespace rb::test {
namespace {

using LevelUpManagerTest = LevelFixture;

// Reads the fill from the Image in the scene and not from the manager's fields, so it shows what
// the player would see.
float Fill(LevelFixture& f) { return f.Obj("LevelFill")->GetComponent<Image>()->FillAmount(); }

TEST_F(LevelUpManagerTest, AFreshStartIsLevelOneWithAnEmptyBarAndWritesNothing) {
  Load();
  EXPECT_EQ(levels->curentLevel, 1);
  EXPECT_EQ(levels->curentPoints, 0);
  EXPECT_EQ(levels->maxPoints, 100);
  EXPECT_EQ(Text("LevelText"), "1");
  EXPECT_FLOAT_EQ(Fill(*this), 0.0f);
  // The defaults are only held in memory; nothing is stored until points are added.
  EXPECT_EQ(prefs->WriteCount(), 0);
}

TEST_F(LevelUpManagerTest, LoadsAtCreationAndLevelupDecidesForAllThreeKeys) {
  struct Case {
    const char* name;
    std::function<void(PrefsStore&)> store;
    std::int32_t level, points, max;
  };
  // The presence of levelup decides, not its value: stored as a string it still counts as present,
  // giving level 0 where a missing key gives 1.
  const Case cases[] = {
      {"all three",
       [](PrefsStore& p) {
         p.SetInt("levelup", 4, true);
         p.SetInt("levelup_points", 50, true);
         p.SetInt("levelup_maxpoints", 338, true);
       },
       4, 50, 338},
      {"levelup alone takes the defaults", [](PrefsStore& p) { p.SetInt("levelup", 3, true); }, 3, 0, 100},
      {"without levelup the others are ignored",
       [](PrefsStore& p) {
         p.SetInt("levelup_points", 50, true);
         p.SetInt("levelup_maxpoints", 300, true);
       },
       1, 0, 100},
      {"levelup of another type reads as 0", [](PrefsStore& p) { p.SetString("levelup", "7", true); }, 0, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the second case would still find the 50 and 338 stored by the first and not get
    // its defaults.
    prefs->DeleteAll();
    c.store(*prefs);
    Load();
    // Loaded before any first frame, so the match manager sees it at its own.
    EXPECT_EQ(levels->curentLevel, c.level);
    EXPECT_EQ(levels->curentPoints, c.points);
    EXPECT_EQ(levels->maxPoints, c.max);
    EXPECT_EQ(Text("LevelText"), std::to_string(c.level));
  }
}

TEST_F(LevelUpManagerTest, EachThresholdIsOneAndAHalfTimesTheLastRoundedUp) {
  // Level, threshold, and the 100-point wins that level takes.
  struct Row {
    std::int32_t level, maxPoints, wins;
  };
  // Each threshold builds on the rounded one before it: 225 * 1.5 = 337.5 becomes 338, 338 * 1.5 =
  // 507, and 507 * 1.5 = 760.5 becomes 761. The wins are the threshold divided by 100, rounded up,
  // so 338 takes 4.
  const Row rows[] = {{1, 100, 1}, {2, 150, 2}, {3, 225, 3},   {4, 338, 4},
                      {5, 507, 6}, {6, 761, 8}, {7, 1142, 12}, {8, 1713, 18}};
  Load();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.level);
    ASSERT_EQ(levels->curentLevel, r.level);
    ASSERT_EQ(levels->maxPoints, r.maxPoints);
    // Stops one win short to show that the level holds until the threshold is reached. At 225 two
    // wins make 200; the third makes 300, which levels up and drops the extra 75.
    for (int w = 1; w < r.wins; ++w) levels->AddPoints(100);
    EXPECT_EQ(levels->curentLevel, r.level);
    levels->AddPoints(100);
    EXPECT_EQ(levels->curentPoints, 0);
  }
  EXPECT_EQ(levels->curentLevel, 9);
}

TEST_F(LevelUpManagerTest, AddPointsLevelsUpAtTheThresholdDroppingTheSurplus) {
  struct Case {
    const char* name;
    std::int32_t level, points, max, add;
    std::int32_t newLevel, newPoints, newMax;
  };
  // In the surplus case 100 + 100 = 200 passes 150, so level 3 starts at 0 points, not 50. In the
  // last case 2000000000 * 1.5 does not fit in 32 bits, so the threshold stops at 2147483647.
  const Case cases[] = {
      {"first win", 1, 0, 100, 100, 2, 0, 150},
      {"surplus dropped", 2, 100, 150, 100, 3, 0, 225},
      {"one level however much", 1, 0, 100, 1000, 2, 0, 150},
      {"exactly the threshold", 1, 50, 100, 50, 2, 0, 150},
      {"just below", 1, 49, 100, 50, 1, 99, 100},
      {"337.5 rounds up", 3, 0, 225, 225, 4, 0, 338},
      {"a zero threshold stays zero", 5, 0, 0, 100, 6, 0, 0},
      {"a huge threshold saturates", 9, 0, 2000000000, 2000000000, 10, 0, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prefs->DeleteAll();
    prefs->SetInt("levelup", c.level, true);
    prefs->SetInt("levelup_points", c.points, true);
    prefs->SetInt("levelup_maxpoints", c.max, true);
    Load();
    levels->AddPoints(c.add);
    EXPECT_EQ(levels->curentLevel, c.newLevel);
    EXPECT_EQ(levels->curentPoints, c.newPoints);
    EXPECT_EQ(levels->maxPoints, c.newMax);
    // Shown and stored whole after every change.
    EXPECT_EQ(Text("LevelText"), std::to_string(c.newLevel));
    // The -1 fallback is not an expected value in any case, so a key that was never written fails
    // the check.
    EXPECT_EQ(prefs->GetInt("levelup", -1), c.newLevel);
    EXPECT_EQ(prefs->GetInt("levelup_points", -1), c.newPoints);
    EXPECT_EQ(prefs->GetInt("levelup_maxpoints", -1), c.newMax);
  }
}

TEST_F(LevelUpManagerTest, TheBarShowsPointsOverThreshold) {
  // The level has to be stored too, or the points would be ignored. No threshold is stored, so it
  // defaults to 100 and the bar shows 50 / 100.
  prefs->SetInt("levelup", 1, true);
  prefs->SetInt("levelup_points", 50, true);
  Load();
  EXPECT_FLOAT_EQ(Fill(*this), 0.5f);
  levels->AddPoints(25);
  EXPECT_FLOAT_EQ(Fill(*this), 0.75f);
}

TEST_F(LevelUpManagerTest, TheStoreIsWrittenInTheOrderLevelPointsThreshold) {
  std::vector<std::string> order;
  // Installed before Load, so a write made while loading would also appear in the list and break
  // the comparison.
  prefs->SetObserver([&](const PrefsEvent& e) {
    if (e.kind == PrefsEvent::Kind::Set) order.push_back(e.key);
  });
  Load();
  levels->AddPoints(100);
  EXPECT_EQ(order, (std::vector<std::string>{"levelup", "levelup_points", "levelup_maxpoints"}));
  // The observer holds a reference to the local order, so it is removed before that vector goes
  // away.
  prefs->SetObserver({});
}

TEST_F(LevelUpManagerTest, WithoutAFillBarOnlyTheNumberIsShown) {
  Load();
  // Clears only the manager's pointer; the Image stays in the scene, where Fill can still read it.
  levels->levelFillImage = nullptr;
  levels->AddPoints(100);
  EXPECT_EQ(Text("LevelText"), "2");
  EXPECT_FLOAT_EQ(Fill(*this), 0.0f);  // left as the last update made it
}

}  // namespace
}  // namespace rb::test
