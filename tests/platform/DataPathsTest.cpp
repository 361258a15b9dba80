/*
 * Checks where the data, config and state folders land and how missing ones are made. Path lookups
 * go through a fake environment built from a map, so the machine's own variables don't affect the
 * results. Tests that touch the disk stay inside a TempDir, and the wording of a failure is read
 * back from the log through a capturing sink.
 */
#include "platform/DataPaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "TempDir.h"
#include "engine/core/Log.h"

namespace rb {
namespace {

using rb::testing::TempDir;

// The lambda owns the map, so the lookup stays valid after this call returns. A name missing from
// the map gives nullopt, while one mapped to "" gives an empty string, which lets a case tell
// unset from empty.
EnvLookup FakeEnvironment(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto found = vars.find(name);
    if (found == vars.end()) return std::nullopt;
    return found->second;
  };
}

TEST(DataPathsTest, FoldersFollowTheXdgVariablesThenHome) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string data, config, state;
  };
  const Case cases[] = {
      {{{"HOME", "/home/p"}},
       "/home/p/.local/share/ragbrawl",
       "/home/p/.config/ragbrawl",
       "/home/p/.local/state/ragbrawl"},
      {{{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/c"}, {"XDG_STATE_HOME", "/s"}},
       "/d/ragbrawl",
       "/c/ragbrawl",
       "/s/ragbrawl"},
      // Empty and relative XDG values are ignored.
      {{{"HOME", "/home/p"}, {"XDG_DATA_HOME", ""}, {"XDG_CONFIG_HOME", "relative/dir"}},
       "/home/p/.local/share/ragbrawl",
       "/home/p/.config/ragbrawl",
       "/home/p/.local/state/ragbrawl"},
  };
  for (const auto& c : cases) {
    auto env = FakeEnvironment(c.env);
    EXPECT_EQ(DefaultDataDir(env), c.data);
    EXPECT_EQ(DefaultConfigDir(env), c.config);
    EXPECT_EQ(DefaultStateDir(env), c.state);
  }
}

TEST(DataPathsTest, ResolveCreatesTheFolderWithItsParents) {
  TempDir dir;
  Log log;
  log.SetStderrEnabled(false);
  // Neither a nor b exists yet, so resolving has to make three levels: a, b and ragbrawl.
  auto env = FakeEnvironment({{"XDG_DATA_HOME", (dir / "a/b").string()}});
  auto resolved = ResolveDataDir(log, std::nullopt, env);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(*resolved, dir / "a/b/ragbrawl");
  EXPECT_TRUE(std::filesystem::is_directory(*resolved));

  auto flagged = ResolveDataDir(log, dir / "given/here", env);
  ASSERT_TRUE(flagged);
  // A folder given by flag is used as it stands, with no ragbrawl added below it.
  EXPECT_EQ(*flagged, dir / "given/here") << "--data-dir wins over the environment";
  EXPECT_TRUE(std::filesystem::is_directory(*flagged));
}

TEST(DataPathsTest, NewFoldersAreTheOwnersOnlyWhateverTheUmask) {
  TempDir dir;
  std::filesystem::create_directory(dir / "existing");
  std::filesystem::permissions(dir / "existing", std::filesystem::perms::all);
  const auto only = std::filesystem::perms::owner_all;
  // A mode passed to mkdir is cut by the umask: under 0277, 0700 becomes 0500, and the owner could
  // not create the next level inside. Mask 0 cuts nothing, so it shows up a mode that is too wide.
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    const std::filesystem::path made = dir / "existing" / ("new" + std::to_string(mask)) / "ragbrawl";
    mode_t previous = umask(mask);
    std::error_code error;
    bool ok = MakePrivateDirectories(made, error);
    // The umask belongs to the whole process, so it is put back before an assertion can leave the
    // test.
    umask(previous);
    ASSERT_TRUE(ok) << error.message();
    EXPECT_EQ(std::filesystem::status(made).permissions() & std::filesystem::perms::all, only);
    EXPECT_EQ(std::filesystem::status(made.parent_path()).permissions() & std::filesystem::perms::all, only);
  }
  EXPECT_EQ(std::filesystem::status(dir / "existing").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::all)
      << "a folder that was there is left as it was";
}

TEST(DataPathsTest, ResolveFailsWithTheFolderNamed) {
  TempDir dir;
  // A regular file as the parent makes creating the folder fail.
  rb::testing::WriteFile(dir / "file", "x");
  Log log;
  log.SetStderrEnabled(false);
  CapturingSink captured(log);
  EXPECT_FALSE(ResolveDataDir(log, dir / "file/sub", FakeEnvironment({})));
  EXPECT_TRUE(captured.Contains("Could not create the data folder '" + (dir / "file/sub").string() + "'"));
  // An empty path is still a given flag, unlike nullopt, so it is refused and not replaced by the
  // default.
  EXPECT_FALSE(ResolveDataDir(log, std::filesystem::path(), FakeEnvironment({})));
  EXPECT_TRUE(captured.Contains("--data-dir needs a folder name"));
}

}  // namespace
}  // namespace rb
