/*
 * Runs the damage console command against a built level and checks its effect on the fighters. A
 * line goes through the engine's console, picks its targets by name or tag and lowers their
 * health, after which the tests read hit points, death handling and result panels. Refused
 * commands must return a reason and change nothing.
 */
#include <gtest/gtest.h>

#include "LevelFixture.h"
#include "match/MatchCommands.h"

namespace rb::test {
namespace {

struct MatchCommandsTest : LevelFixture {
  void SetUp() override {
    // The base SetUp comes first because it prepares the engine and registers the scene; the
    // line-up only has to be set before Load.
    LevelFixture::SetUp();
    RegisterMatchCommands(engine);
    config.lineUps = {LineUp(1, {100, 100, 100})};
  }
  ConsoleResult Run(const std::string& line) { return engine.GetConsole().Execute(line); }
};

TEST_F(MatchCommandsTest, ANameHitsThatFighterOnly) {
  Load();
  RunCountdown();
  ConsoleResult r = Run("damage Enemy1 30");
  EXPECT_TRUE(r.ok) << r.text;
  auto enemies = Enemies();
  EXPECT_FLOAT_EQ(enemies[0]->hP, 100);
  EXPECT_FLOAT_EQ(enemies[1]->hP, 70);
  EXPECT_FLOAT_EQ(enemies[2]->hP, 100);
  EXPECT_FLOAT_EQ(Player()->hP, 100);
  EXPECT_NE(r.text.find("Enemy1"), std::string::npos);
}

TEST_F(MatchCommandsTest, ATagHitsEveryFighterThatCarriesItThroughItsHealth) {
  Load();
  RunCountdown();
  ConsoleResult r = Run("damage Ai 150");
  // Enemy health stops at zero: 100 - 150 leaves 0, whereas the player's health in the next test
  // goes down to -900.
  EXPECT_TRUE(r.ok) << r.text;
  for (auto* e : Enemies()) {
    EXPECT_FLOAT_EQ(e->hP, 0);
    EXPECT_TRUE(e->DeathHandled());
  }
  // The same path as a weapon's hit: the deaths are reported and win the match.
  EXPECT_EQ(manager->enemiesAlive, 0);
  // The panel is checked after 3.05 simulated seconds, not directly after the last death.
  engine.RunSeconds(3.05);
  EXPECT_TRUE(Active("PanelWin"));
}

TEST_F(MatchCommandsTest, ThePlayerTagReachesThePlayersHealth) {
  Load();
  RunCountdown();
  EXPECT_TRUE(Run("damage Player 1000").ok);
  EXPECT_FLOAT_EQ(Player()->hP, -900);
  engine.RunSeconds(3.05);
  EXPECT_TRUE(Active("PanelLose"));
}

TEST_F(MatchCommandsTest, BadTargetsAndAmountsAreRefusedWithAReason) {
  struct Case {
    const char* line;
    const char* says;
  };
  Load();
  for (const Case& c : {Case{"damage Nobody 10", "no fighter named or tagged 'Nobody'"},
                        Case{"damage HUD 10", "no fighter named or tagged 'HUD'"},  // an object, not a fighter
                        Case{"damage Ai nan", "AMOUNT must be a finite number"},
                        Case{"damage Ai inf", "AMOUNT must be a finite number"}}) {
    ConsoleResult r = Run(c.line);
    EXPECT_FALSE(r.ok) << c.line;
    EXPECT_NE(r.text.find(c.says), std::string::npos) << r.text;
  }
  // Looks at the health after all four refusals, so a command that reported an error but still did
  // damage would be caught.
  for (auto* e : Enemies()) EXPECT_FLOAT_EQ(e->hP, 100);
  EXPECT_FALSE(Run("damage Ai").ok);
  EXPECT_FALSE(Run("damage Ai lots").ok);
}

TEST_F(MatchCommandsTest, WithoutASceneTheCommandSaysSo) {
  // The command is registered on the engine and not on a scene, so it can still be called here and
  // has to answer for itself.
  engine.Scenes().Unload();
  ConsoleResult r = Run("damage Ai 10");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.text.find("no scene"), std::string::npos);
}

}  // namespace
}  // namespace rb::test
