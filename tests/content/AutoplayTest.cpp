// The autoplay bot: whole matches played through the input and the panels' buttons.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "ContentWorld.h"
#include "content/AutoplayBot.h"

namespace rb::test {
namespace {

// Collects what the bot prints: one line for each match, then one with the totals. Each test runs
// on the headless engine that ContentWorld sets up.
class Autoplay : public ContentWorld {
 protected:
  std::vector<std::string> lines;
  // The print callback captures this fixture, so the options must not be used after the test
  // object is gone. The seed is fixed at 7, which the replay test relies on when it asks for the
  // same options twice.
  AutoplayOptions Options(int matches) {
    AutoplayOptions o;
    o.matches = matches;
    o.seed = 7;
    o.print = [this](const std::string& line) { lines.push_back(line); };
    return o;
  }
};

TEST_F(Autoplay, PlaysMatchesToTheirEndAndOnThroughThePanelsButtons) {
  EXPECT_EQ(RunAutoplay(engine, Options(3)), 0);
  ASSERT_EQ(lines.size(), 4u);
  // regex_match needs the whole line to fit, so a field added to the match line fails here until
  // the pattern follows. The totals below use regex_search, as more text may stand around them.
  const std::regex match(
      R"(autoplay: match \d/3 scene="Game" seed=\d+ result=(win|loss) duration=\d+\.\ds damage=\d+ enemies=\d left=\d level=\d+)");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::regex_match(lines[i], match)) << lines[i];
  EXPECT_TRUE(std::regex_search(lines[3], std::regex(R"(3 matches: \d wins, \d losses, 0 timeouts)"))) << lines[3];
  // Each match after the first began with a press of the panel's button, which reloads the level.
  int loads = 0;
  // The records can be read back because ContentWorld::SetUp turns on the trace's in-memory
  // storage.
  for (const auto& r : engine.GetTrace().Records())
    if (r.value("type", "") == "scene.load" && r.value("name", "") == "Game") ++loads;
  EXPECT_GE(loads, 3);
  EXPECT_EQ(Errors(), "");
}

TEST_F(Autoplay, ASeedReplaysTheWholeRun) {
  RunAutoplay(engine, Options(2));
  std::vector<std::string> first = lines;
  lines.clear();
  // The second run gets an engine and prefs store of its own. On the first engine it would start
  // from whatever state the first run left behind, and the same seed could then play out
  // differently.
  Engine again{[] {
    EngineConfig c;
    c.logToStderr = false;
    return c;
  }()};
  HeadlessGameOptions options;
  options.assets = RB_ASSETS_DIR;
  options.soundBank = RB_SOUNDBANK_DIR;
  options.platform.inMemoryPrefs = true;
  options.platform.ads = "instant";
  std::string error;
  ASSERT_TRUE(InstallHeadlessGame(again, options, error)) << error;
  RunAutoplay(again, Options(2));
  ASSERT_EQ(lines.size(), first.size());
  // Writing i + 1 < size() leaves out the last line without an unsigned subtraction: two matches
  // give three lines, of which 0 and 1 are compared.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i], first[i]);  // the totals carry wall time
}

TEST_F(Autoplay, AMatchNoSideWinsInTenMinutesIsAFailure) {
  // Emptied after SetUp has loaded the content and before the bot loads a level, so the match
  // starts without enemies and runs to the limit of 600 seconds.
  ContentContext::Find(engine)->data.lineUps.clear();  // nobody to fight
  AutoplayOptions o = Options(1);
  o.stayOnScene = true;
  EXPECT_EQ(RunAutoplay(engine, o), 1);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("result=timeout duration=600.0s"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("1 timeouts"), std::string::npos) << lines[1];
}

TEST_F(Autoplay, TheConsoleSwitchesTheBot) {
  Load("Game");
  Console& console = engine.GetConsole();
  // The bad word comes first, so the bot is still off when "autoplay on" is tried.
  EXPECT_FALSE(console.Execute("autoplay maybe").ok);
  ASSERT_TRUE(console.Execute("autoplay on").ok);
  EXPECT_TRUE(AutoplayBot::Of(engine).Enabled());
  StartMatch();
  Run(5.0);
  // The bot walked the fighter off its spawn point towards the enemy.
  EXPECT_GT(Player()->GetTransform().Position().z, -7.0f);
  ASSERT_TRUE(console.Execute("autoplay off").ok);
  EXPECT_FALSE(AutoplayBot::Of(engine).Enabled());
  glm::vec3 at = Player()->GetTransform().Position();
  // Half a metre in a second leaves room for the fighter to come to a stop, but not for it to keep
  // walking.
  Run(1.0);
  EXPECT_LT(glm::distance(at, Player()->GetTransform().Position()), 0.5f) << "let go of the stick";
  EXPECT_NE(console.Execute("autoplay").text.find("off"), std::string::npos);
}

}  // namespace
}  // namespace rb::test
