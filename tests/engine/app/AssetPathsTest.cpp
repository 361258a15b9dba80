/*
 * Checks where a program looks for its assets and sound bank, using real folders in a temporary
 * install tree. Paths are first worked out from the program's location, by InstalledDataDir or by
 * the marker BuildTreeSource reads, and then go into an AssetSearch for FindAssets to choose from.
 * A folder named by flag or environment is binding; otherwise the installed data or the source
 * tree can serve.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/app/AssetPaths.h"

namespace rb {
namespace {

namespace fs = std::filesystem;

// An install tree under a fresh prefix: games/ragbrawl and share/games/ragbrawl/{assets,soundbank}.
struct InstallTree : ::testing::Test {
  fs::path prefix;
  fs::path program;
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the string has to be writable and holds the real
    // folder name afterwards.
    std::string pattern = ::testing::TempDir() + "rb-install-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    prefix = pattern;
    program = prefix / "games" / "ragbrawl";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "";
  }
  void TearDown() override {
    // The overload taking an error code does not throw on a file system error, so cleanup cannot
    // fail a test.
    std::error_code ignored;
    fs::remove_all(prefix, ignored);
  }
  void MakeData(const fs::path& data) {
    fs::create_directories(data / "assets");
    fs::create_directories(data / "soundbank");
    std::ofstream(data / "soundbank" / "index.json") << "{}";
  }
};

TEST_F(InstallTree, AGamesLayoutFindsItsDataUnderShareGames) {
  MakeData(prefix / "share" / "games" / "ragbrawl");
  // The relative part is resolved from the program's folder: prefix/games plus
  // ../share/games/ragbrawl gives prefix/share/games/ragbrawl.
  fs::path data = InstalledDataDir(program, "../share/games/ragbrawl");
  EXPECT_EQ(data, (prefix / "share" / "games" / "ragbrawl").lexically_normal());
  AssetSearch search;
  search.installed = data;
  std::string error;
  auto assets = FindAssets(search, error);
  ASSERT_TRUE(assets) << error;
  EXPECT_EQ(*assets, data / "assets");
  EXPECT_EQ(FindSoundBank(program, data), data / "soundbank");
}

TEST_F(InstallTree, AMovedTreeStillFindsItsData) {
  MakeData(prefix / "share" / "games" / "ragbrawl");
  fs::path moved = prefix.string() + "-moved";
  fs::rename(prefix, moved);
  prefix = moved;  // TearDown removes it
  fs::path data = InstalledDataDir(moved / "games" / "ragbrawl", "../share/games/ragbrawl");
  EXPECT_TRUE(fs::is_directory(data / "assets"));
}

TEST_F(InstallTree, TheBuiltInLayoutPointsFromTheProgramToItsData) {
  // Whatever layout the build chose, it is relative, so a moved tree keeps working.
  EXPECT_TRUE(fs::path(kDataFromProgram).is_relative()) << kDataFromProgram;
}

TEST_F(InstallTree, AnInstalledProgramNeverFallsBackToTheSourceTree) {
  // No marker lies beside the program, so there is no source tree to offer.
  EXPECT_TRUE(BuildTreeSource(program).empty());
  AssetSearch search;
  search.installed = InstalledDataDir(program, "../share/games/ragbrawl");
  search.sourceTree = BuildTreeSource(program);
  std::string error;
  EXPECT_FALSE(FindAssets(search, error));
  EXPECT_NE(error.find("share/games/ragbrawl/assets"), std::string::npos) << error;
  EXPECT_NE(error.find("--assets DIR"), std::string::npos) << error;
}

TEST_F(InstallTree, ABuildTreeProgramReadsTheSourceTreeFromItsMarker) {
  fs::path source = prefix / "src";
  fs::create_directories(source / "assets");
  // The marker sits next to the program and holds the source path on a line; the equality below
  // needs the newline stripped.
  std::ofstream(program.parent_path() / "ragbrawl.source-tree") << source.string() << "\n";
  EXPECT_EQ(BuildTreeSource(program), source);
  AssetSearch search;
  search.installed = InstalledDataDir(program, "../share/games/ragbrawl");  // not there
  search.sourceTree = BuildTreeSource(program);
  std::string error;
  EXPECT_EQ(FindAssets(search, error), source / "assets") << error;
}

TEST_F(InstallTree, AnExplicitFolderThatIsMissingIsAnErrorNotAFallThrough) {
  // Good installed data is present on purpose: a search that fell through would succeed, so
  // failure shows the explicit folder was binding.
  MakeData(prefix / "share" / "games" / "ragbrawl");
  AssetSearch search;
  search.installed = InstalledDataDir(program, "../share/games/ragbrawl");
  std::string error;
  search.flag = (prefix / "nope").string();
  EXPECT_FALSE(FindAssets(search, error));
  EXPECT_NE(error.find("--assets"), std::string::npos);
  // Cleared so that the next search meets the environment's folder rather than the flag's.
  search.flag.reset();
  search.env = (prefix / "nope").string();
  EXPECT_FALSE(FindAssets(search, error));
  EXPECT_NE(error.find("RAGBRAWL_ASSETS="), std::string::npos);
}

}  // namespace
}  // namespace rb
