/*
 * Checks how ParseCommandLine fills LaunchOptions from a list of words and how it phrases a
 * refusal. Each case parses into fresh options, so no flag set by one case can hide a failure in
 * the next. Refusals are matched by the part that quotes the offending word, which leaves the rest
 * of the sentence free to change. The last test reads the help text for the names and paths a user
 * needs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/LaunchOptions.h"

namespace rb {
namespace {

// Taking the vector by value lets each test write its arguments as a braced list.
ParseResult Parse(std::vector<std::string> args, LaunchOptions& out) { return ParseCommandLine(args, out); }

TEST(CommandLineTest, ShortHelpAndTheEndOfTheFlags) {
  LaunchOptions o;
  EXPECT_TRUE(Parse({"-h"}, o).ok);
  EXPECT_TRUE(o.help);

  LaunchOptions ended;
  EXPECT_TRUE(Parse({"--headless", "--"}, ended).ok);
  EXPECT_TRUE(ended.headless);

  // The game takes no file names: a word where a flag belongs is named, before or after --.
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  // Even a valid flag is refused once it follows --: the first case passes --headless there and
  // expects an error instead of a headless start.
  for (const Case& c : {Case{{"--", "--headless"}, "'--headless' after --"}, Case{{"save.json"}, "'save.json'"},
                        Case{{"--headless", "--", "x"}, "'x' after --"}}) {
    LaunchOptions bad;
    ParseResult r = Parse(c.args, bad);
    EXPECT_FALSE(r.ok) << c.named;
    EXPECT_NE(r.error.find(c.named), std::string::npos) << r.error;
  }
  // A value that looks like the end of the flags is still a value.
  LaunchOptions value;
  // --trace takes the next word whatever it looks like, so -- becomes its value here and does not
  // end the flags.
  EXPECT_TRUE(Parse({"--trace", "--"}, value).ok);
  EXPECT_EQ(value.trace, "--");
}

TEST(CommandLineTest, LogLevelTakesTheThreeLevelsAndNamesABadOne) {
  for (auto [name, level] : {std::pair{"info", LogLevel::Info}, std::pair{"warning", LogLevel::Warning},
                             std::pair{"error", LogLevel::Error}}) {
    LaunchOptions o;
    ASSERT_TRUE(Parse({"--log-level", name}, o).ok) << name;
    EXPECT_EQ(o.logLevel, level) << name;
  }
  LaunchOptions o;
  // Checked before the parse, so this pins the default level and not something the refused
  // argument left behind.
  EXPECT_EQ(o.logLevel, LogLevel::Info);
  // The value is joined with = here, while the loop above passes it as a separate word; both forms
  // must work.
  ParseResult r = Parse({"--log-level=debug"}, o);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("'debug' for --log-level"), std::string::npos) << r.error;
}

// A refusal is one line whatever the argument holds: line breaks and control characters are shown
// escaped, and a huge argument is cut short.
TEST(CommandLineTest, ARefusalStaysOneShortLine) {
  struct Case {
    std::vector<std::string> args;
    std::string named;
  };
  // A line break and a tab become the two characters \n and \t, while escape and carriage return
  // become \x1b and \x0d. The 5000 letters are cut to 80 and an ellipsis, inside the quotes.
  for (const Case& c : {Case{{"--frames\n0"}, "unknown flag '--frames\\n0'"},
                        Case{{"--seed", "7\x1b[2J"}, "bad value '7\\x1b[2J' for --seed"},
                        Case{{"--", "a\tb\rc"}, "'a\\tb\\x0dc' after --"},
                        Case{{std::string(5000, 'x')}, "'" + std::string(80, 'x') + "…'"}}) {
    LaunchOptions o;
    ParseResult r = Parse(c.args, o);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.named), std::string::npos) << r.error;
    // Looks for the raw control bytes, so the escaped text expected above does not trip it.
    EXPECT_EQ(r.error.find_first_of("\n\r\x1b"), std::string::npos) << r.error;
    // size() counts bytes, so the limit covers the 80 kept letters, the ellipsis, which takes
    // three bytes in UTF-8, and the wording around them.
    EXPECT_LT(r.error.size(), 200u);
  }
}

TEST(CommandLineTest, HelpNamesTheLogFolderTheEnvironmentAndTheExitCodes) {
  // A folder passed in is printed as the log's real path; without one, as in the last check, the
  // help shows the path in terms of $XDG_STATE_HOME.
  std::string help = CommandLineHelp("/home/ann/.local/state/ragbrawl");
  for (const char* part : {"-h", "--log-level LEVEL", "  --  ", "/home/ann/.local/state/ragbrawl/ragbrawl.log",
                           "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "RAGBRAWL_ASSETS",
                           "RAGBRAWL_SOUNDBANK", "RAGBRAWL_FONT", "exit codes:", "\n  0 ", "\n  1 ", "\n  2 "})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  EXPECT_NE(CommandLineHelp().find("$XDG_STATE_HOME/ragbrawl/ragbrawl.log"), std::string::npos);
}

}  // namespace
}  // namespace rb
