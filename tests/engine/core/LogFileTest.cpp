/*
 * Checks the log file that attaches to a Log for as long as the object returned by Open lives.
 * Each test works in a temporary folder of its own, opens the file, logs some lines, lets the
 * object go and then reads the text back from disk. Covered are the rotation between runs, folder
 * permissions, line format, level filter, size cap and the error when the folder cannot be made.
 */
#include "engine/core/LogFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace rb {
namespace {

namespace fs = std::filesystem;

struct LogFileTest : ::testing::Test {
  fs::path dir;
  Log log;
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "rb-logfile-XXXXXX";
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = fs::path(pattern) / "state" / "ragbrawl";  // made by Open
    log.SetStderrEnabled(false);
  }
  void TearDown() override {
    std::error_code ignored;
    // Two levels up from dir is the folder mkdtemp made. The error_code overload reports through
    // its argument, so a failed cleanup does not throw.
    fs::remove_all(dir.parent_path().parent_path(), ignored);
  }
  // A missing file reads as an empty string, so a check that some text is absent passes for it as
  // well.
  std::string Read(const std::string& name) {
    std::ifstream in(dir / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // One run of the game: opens the file, logs `text`, closes.
  void Run(const std::string& text, LogLevel minimum = LogLevel::Info) {
    std::string error;
    auto file = LogFile::Open(log, dir, minimum, {}, error);
    ASSERT_TRUE(file) << error;
    log.Info(text);
  }
};

TEST_F(LogFileTest, EachRunStartsAFreshFileAndKeepsTheTwoBefore) {
  // Five runs leave run 5 in the current file, run 4 in .1 and run 3 in .2; runs 1 and 2 have been
  // dropped.
  for (int run = 1; run <= 5; ++run) Run("run " + std::to_string(run));
  EXPECT_NE(Read("ragbrawl.log").find("run 5"), std::string::npos);
  EXPECT_NE(Read("ragbrawl.1.log").find("run 4"), std::string::npos);
  EXPECT_NE(Read("ragbrawl.2.log").find("run 3"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "ragbrawl.3.log"));
  EXPECT_EQ(Read("ragbrawl.log").find("run 4"), std::string::npos);
}

TEST_F(LogFileTest, TheFoldersItMakesArePrivateWhateverTheUmask) {
  // With 022 a folder made with the usual 0777 would come out as 0755, so 0700 shows that the mode
  // is set on purpose. The umask belongs to the whole process and is put back before any assertion
  // can leave the test.
  const mode_t previous = umask(022);
  Run("first");
  umask(previous);
  for (const fs::path& folder : {dir.parent_path(), dir}) {
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
}

TEST_F(LogFileTest, LinesKeepTheirTextWithTimeAndLevelAndStartUpLinesComeFirst) {
  std::string error;
  std::vector<CapturingSink::Line> earlier = {{LogLevel::Warning, "Не найдено сохраненное оружие"}};
  auto file = LogFile::Open(log, dir, LogLevel::Info, earlier, error);
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(file->Path(), dir / "ragbrawl.log");
  log.Error("[LanguageSetiing] second");
  // Closes the file, so that everything logged is on disk before it is read.
  file.reset();
  std::string text = Read("ragbrawl.log");
  auto first = text.find("] [warning] Не найдено сохраненное оружие\n");
  auto second = text.find("] [error] [LanguageSetiing] second\n");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_LT(first, second);
  EXPECT_EQ(text[0], '[');
  // Index 0 is the bracket and 1 to 4 are the year, so the first dash of the date is at 5.
  EXPECT_EQ(text.substr(5, 1), "-");  // [2026-...
}

TEST_F(LogFileTest, TheLevelLeavesOutLessSevereLinesAndTheLogGoesOnWithoutTheFile) {
  {
    std::string error;
    auto file = LogFile::Open(log, dir, LogLevel::Warning, {}, error);
    ASSERT_TRUE(file);
    log.Info("chatter");
    log.Warning("worth a look");
  }
  CapturingSink after(log);
  log.Info("closed");  // the sink left with the file
  EXPECT_TRUE(after.Contains("closed"));
  std::string text = Read("ragbrawl.log");
  EXPECT_EQ(text.find("chatter"), std::string::npos);
  EXPECT_NE(text.find("worth a look"), std::string::npos);
  EXPECT_EQ(text.find("closed"), std::string::npos);
}

TEST_F(LogFileTest, ALongRunStaysWithinTheCap) {
  {
    std::string error;
    auto file = LogFile::Open(log, dir, LogLevel::Info, {}, error);
    ASSERT_TRUE(file);
    std::string line(200, 'x');
    // The bare text alone comes to about four times the cap of one file, and the prefix of each
    // line adds more, so the log has to rotate several times within one run.
    for (std::size_t i = 0; i < 4 * LogFile::kMaxBytes / line.size(); ++i) log.Info(line);
  }
  std::uintmax_t total = 0;
  int files = 0;
  for (auto& entry : fs::directory_iterator(dir)) {
    EXPECT_LE(entry.file_size(), LogFile::kMaxBytes) << entry.path();
    total += entry.file_size();
    ++files;
  }
  EXPECT_EQ(files, static_cast<int>(LogFile::kKeptFiles));
  EXPECT_LE(total, LogFile::kKeptFiles * LogFile::kMaxBytes);
}

TEST_F(LogFileTest, AFolderThatCannotBeMadeIsNamedInTheError) {
  fs::create_directories(dir.parent_path());
  // A regular file now stands where a folder is needed, so "sub" cannot be created below it.
  std::ofstream(dir) << "a file where the folder should be";
  std::string error;
  EXPECT_FALSE(LogFile::Open(log, dir / "sub", LogLevel::Info, {}, error));
  EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
}

}  // namespace
}  // namespace rb
