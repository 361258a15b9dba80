// The content data in assets/: the shipped files hold what the game needs, and a bad file is refused
// with a message naming the file and the field.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "content/ContentData.h"

namespace rb::test {
namespace {

namespace fs = std::filesystem;

// The function returns a value, so it cannot use ASSERT, which returns nothing. After a failed
// load the test is marked as failed but still goes on with whatever data holds.
ContentData Shipped() {
  ContentData data;
  std::string error;
  EXPECT_TRUE(ContentData::Load(RB_ASSETS_DIR, data, error)) << error;
  return data;
}

TEST(ShippedContent, WeaponsHurtFromBareHandsUpToTheAxeAndMace) {
  ContentData data = Shipped();
  // Dereferences the lookup without a check, so it may be called only after the loop below has
  // asserted that each id is found.
  auto damage = [&](std::string_view id) { return data.FindWeapon(id)->damage; };
  for (std::string_view id : kWeaponIds) ASSERT_NE(data.FindWeapon(id), nullptr) << id;
  for (std::string_view id : {kWeaponSword, kWeaponPitchforks, kWeaponAxe, kWeaponMace})
    EXPECT_LT(damage(kWeaponHands), damage(id)) << id;
  // Axe and mace are each compared with the three lighter weapons but not with each other, so
  // either may be the stronger.
  for (std::string_view id : {kWeaponHands, kWeaponSword, kWeaponPitchforks}) {
    EXPECT_GT(damage(kWeaponAxe), damage(id)) << id;
    EXPECT_GT(damage(kWeaponMace), damage(id)) << id;
  }
}

TEST(ShippedContent, SkinsAreSixOrMoreDistinctLooksWithTheFallbackFirst) {
  ContentData data = Shipped();
  ASSERT_GE(data.skins.size(), 6u);
  EXPECT_EQ(data.skins[0].id, "default");
  // Starting b after a compares each pair once and no skin with itself; six skins make 15 pairs.
  for (std::size_t a = 0; a < data.skins.size(); ++a)
    for (std::size_t b = a + 1; b < data.skins.size(); ++b) {
      const FighterLook& x = data.skins[a].look;
      const FighterLook& y = data.skins[b].look;
      // Only shirt, headgear and scale count as telling skins apart. Two that differ just in
      // trousers or boots fail as alike.
      EXPECT_TRUE(x.shirt != y.shirt || x.headgear != y.headgear || x.scale != y.scale)
          << data.skins[a].id << " and " << data.skins[b].id << " look alike";
    }
}

TEST(ShippedContent, EnemiesComeWithEveryEnemyWeaponAndTougherKindsExist) {
  ContentData data = Shipped();
  // The mace is left out because the loader refuses it as an enemy weapon, as a case in kBadCases
  // shows.
  for (std::string_view weapon : {kWeaponHands, kWeaponSword, kWeaponAxe, kWeaponPitchforks}) {
    std::vector<float> hps;
    for (const EnemySpec& e : data.enemies)
      if (e.weapon == weapon) hps.push_back(e.hP);
    // Must be an ASSERT: with no enemy for a weapon, the next line would dereference the end of an
    // empty vector.
    ASSERT_GE(hps.size(), 2u) << weapon << ": a plain kind and a tougher one";
    EXPECT_GT(*std::max_element(hps.begin(), hps.end()), *std::min_element(hps.begin(), hps.end())) << weapon;
  }
}

TEST(ShippedContent, LineUpsGrowFromOneEnemyToSixAndToughen) {
  ContentData data = Shipped();
  // Returns a reference into data, hence the written return type. A missing level is reported and
  // the first line-up stands in, so the caller still gets a valid object as long as one line-up
  // exists.
  auto lineUp = [&](int level) -> const LineUpSpec& {
    for (const LineUpSpec& l : data.lineUps)
      if (l.level == level) return l;
    ADD_FAILURE() << "no line-up for level " << level;
    return data.lineUps.front();
  };
  // Averages over enemies, not over levels, so larger line-ups weigh more. One enemy of 10 and a
  // level with three of 20 give 70 / 4 = 17.5, not 15.
  auto meanHp = [&](int from, int to) {
    double sum = 0;
    int n = 0;
    for (int level = from; level <= to; ++level)
      for (const std::string& id : lineUp(level).enemies) {
        sum += data.FindEnemy(id)->hP;
        ++n;
      }
    return sum / n;
  };
  EXPECT_EQ(lineUp(1).enemies.size(), 1u);
  std::size_t previous = 0;
  for (int level = 1; level <= ContentData::kLineUpLevels; ++level) {
    const LineUpSpec& l = lineUp(level);
    // Equal sizes pass: the count may stay level for a while but must not drop.
    EXPECT_GE(l.enemies.size(), previous) << "level " << level;
    previous = l.enemies.size();
    std::set<std::string> weapons;
    for (const std::string& id : l.enemies) weapons.insert(data.FindEnemy(id)->weapon);
    if (l.enemies.size() >= 2) {
      EXPECT_GE(weapons.size(), 2u) << "level " << level << " mixes weapons";
    }
  }
  EXPECT_EQ(lineUp(ContentData::kLineUpLevels).enemies.size(), static_cast<std::size_t>(ContentData::kMaxLineUp));
  // Hit points are compared over bands of levels, so a single level may be a little easier than
  // the one before it.
  EXPECT_LT(meanHp(1, 10), meanHp(20, 30));
  EXPECT_LT(meanHp(20, 30), meanHp(41, 50));
}

TEST(ShippedContent, PastTheAuthoredLineUpsTheyToughenThenStay) {
  ContentData data = Shipped();
  // Each id is looked up without a null check, which holds because the loader refuses a line-up
  // that names an unknown enemy. An empty line-up would give 0 / 0, which is not a number and
  // fails the comparisons below.
  auto meanHp = [&](const LineUpSpec& l) {
    double sum = 0;
    for (const std::string& id : l.enemies) sum += data.FindEnemy(id)->hP;
    return sum / static_cast<double>(l.enemies.size());
  };
  // Stops the test on a wrong count, since the code below indexes the list by kLineUpLevels.
  ASSERT_EQ(data.lineUps.size(), static_cast<std::size_t>(ContentData::kLineUpLevels + ContentData::kGeneratedLineUps));
  for (std::size_t i = 0; i < data.lineUps.size(); ++i)
    EXPECT_EQ(data.lineUps[i].level, static_cast<std::int32_t>(i + 1)) << "sorted, one per level, no gap";
  // Levels count from 1 and the list from 0, so this is the last authored line-up. The first
  // generated one is measured against it.
  double previous = meanHp(data.lineUps[ContentData::kLineUpLevels - 1]);
  for (std::size_t i = ContentData::kLineUpLevels; i < data.lineUps.size(); ++i) {
    const LineUpSpec& l = data.lineUps[i];
    EXPECT_EQ(l.enemies.size(), static_cast<std::size_t>(ContentData::kMaxLineUp)) << l.level;
    EXPECT_GE(meanHp(l), previous) << "level " << l.level << " is no easier than the one before";
    previous = meanHp(l);
    std::set<std::string> weapons;
    for (const std::string& id : l.enemies) weapons.insert(data.FindEnemy(id)->weapon);
    EXPECT_GE(weapons.size(), 2u) << "level " << l.level << " mixes weapons";
  }
  // The loop accepts equal averages, so a completely flat run would pass it. This asks for a rise
  // somewhere between the last authored line-up and the last generated one.
  EXPECT_GT(previous, meanHp(data.lineUps[ContentData::kLineUpLevels - 1])) << "the generated ones get harder";
}

TEST(ShippedContent, WinMoneyRisesWithTheLevelScene) {
  ContentData data = Shipped();
  const char* scenes[] = {"Game", "Game 2", "Game 3", "Game 4"};
  // Starting from zero also makes the first scene's reward positive, and each later one must be
  // strictly larger.
  float previous = 0.0f;
  for (const char* scene : scenes) {
    const LevelSpec* level = data.FindLevel(scene);
    ASSERT_NE(level, nullptr) << scene;
    EXPECT_GT(level->moneyaddWin, previous) << scene;
    previous = level->moneyaddWin;
  }
}

// A copy of the shipped data with one file replaced.
class BadContent : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    // The seed and the test's name keep tests that run at the same time in separate folders. Two
    // processes running the same test with the same seed would still share one.
    dir =
        fs::temp_directory_path() / ("rb-content-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run left behind, and also lets SetUp be called again within a
    // test. A folder that does not exist is no error.
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* sub : {"weapons", "fighters", "levels"})
      fs::copy(fs::path(RB_ASSETS_DIR) / sub, dir / sub, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir); }
  // The stream is a temporary, so it is flushed and closed at the end of the statement and the
  // text is on disk before Load reads it. An existing file is replaced whole.
  void Write(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }
  // A load that succeeds is already a failure here; the caller then looks into the message.
  std::string LoadError() {
    ContentData data;
    std::string error;
    EXPECT_FALSE(ContentData::Load(dir, data, error));
    return error;
  }
};

// The text becomes the whole content of the file, while the other files stay as shipped.
struct BadCase {
  const char* file;
  const char* text;
  const char* expected;  // in the message, after the file's name
};

// Messages give the path to the bad value, with entries counted from 0. Some rows are sound entry
// by entry and fail only as a whole: a lone "hands" leaves "sword" without an entry, and a lone
// level 1 leaves level 2 without a line-up. That last row also needs "brawler" to remain an enemy
// in the shipped files.
const BadCase kBadCases[] = {
    {"weapons/weapons.json", "{\"weapons\": [", "not valid JSON"},
    {"weapons/weapons.json", "{\"weapons\": [{\"id\": \"spear\", \"damage\": 3}]}",
     "weapons[0].id: unknown weapon \"spear\""},
    {"weapons/weapons.json", "{\"weapons\": [{\"id\": \"hands\", \"damage\": \"a lot\"}]}",
     "weapons[0].damage: expected a number"},
    {"weapons/weapons.json", "{\"weapons\": [{\"id\": \"hands\", \"damage\": 1}]}", "weapons: no entry for \"sword\""},
    {"fighters/skins.json", "{\"skins\": []}", "skins: expected at least 1 entries"},
    {"fighters/skins.json",
     "{\"skins\": [{\"id\": \"a\", \"look\": {\"skin\": \"#FFFFFF\", \"shirt\": \"red\", \"pants\": \"#000000\", "
     "\"boots\": \"#000000\", \"accent\": \"#000000\", \"headgear\": \"none\"}}]}",
     "skins[0].look.shirt: expected a colour"},
    {"fighters/skins.json",
     "{\"skins\": [{\"id\": \"a\", \"look\": {\"skin\": \"#FFFFFF\", \"shirt\": \"#FFFFFF\", \"pants\": \"#000000\", "
     "\"boots\": \"#000000\", \"accent\": \"#000000\", \"headgear\": \"fez\"}}]}",
     "skins[0].look.headgear: unknown headgear \"fez\""},
    {"fighters/enemies.json", "{\"enemies\": [{\"id\": \"x\", \"weapon\": \"mace\", \"hP\": 10}]}",
     "enemies[0].weapon: \"mace\" is no enemy weapon"},
    {"fighters/enemies.json", "{\"enemies\": [{\"id\": \"x\", \"weapon\": \"sword\"}]}", "enemies[0].hP: missing"},
    {"levels/levels.json", "{\"levels\": [{\"scene\": \"Game\", \"moneyaddWin\": -5}]}",
     "levels[0].moneyaddWin: expected 0 to"},
    {"levels/lineups.json", "{\"lineups\": [{\"level\": 1, \"enemies\": [\"dragon\"]}]}",
     "lineups[0].enemies[0]: unknown enemy \"dragon\""},
    {"levels/lineups.json",
     "{\"lineups\": [{\"level\": 1, \"enemies\": [\"brawler\", \"brawler\", \"brawler\", \"brawler\", \"brawler\", "
     "\"brawler\", \"brawler\"]}]}",
     "lineups[0].enemies: at most 6 enemies"},
    {"levels/lineups.json", "{\"lineups\": [{\"level\": 1, \"enemies\": [\"brawler\"]}]}",
     "lineups: no line-up for player level 2"},
    {"levels/lineups.json", "{\"lineups\": [{\"level\": 1.5, \"enemies\": [\"brawler\"]}]}",
     "lineups[0].level: expected a whole number"},
};

TEST_F(BadContent, IsRefusedNamingTheFileAndTheField) {
  for (const BadCase& c : kBadCases) {
    // The framework has run SetUp once already; calling it for each row restores the shipped
    // files. Otherwise the broken weapons.json of the first row would still be there when a later
    // row tests another file.
    SetUp();
    Write(c.file, c.text);
    std::string error = LoadError();
    EXPECT_NE(error.find(c.file), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << "for " << c.text << "\ngot: " << error;
  }
}

TEST_F(BadContent, AMissingFileIsNamed) {
  // Only the file goes and its folder stays, so the error must come from reading levels.json
  // itself.
  fs::remove(dir / "levels" / "levels.json");
  std::string error = LoadError();
  EXPECT_NE(error.find("levels.json: cannot be read"), std::string::npos) << error;
}

}  // namespace
}  // namespace rb::test
