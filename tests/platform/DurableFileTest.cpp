// The one durable write: what other writers and a killed writer leave in the folder is handled safely.
#include "platform/DurableFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "TempDir.h"

namespace rb {
namespace {

using rb::testing::ReadFile;
using rb::testing::TempDir;
using rb::testing::WriteFile;

// Uses the file clock itself because last_write_time takes that clock's time points, and its epoch
// may differ from the system clock's.
std::filesystem::file_time_type HoursAgo(int hours) {
  return std::filesystem::file_time_type::clock::now() - std::chrono::hours(hours);
}

TEST(DurableFileTest, ANewNameNeverReplacesWhatIsThere) {
  TempDir dir;
  WriteFile(dir / "match.rbreplay", "the other game's replay");
  std::string reason;
  // With replace off, a taken name is reported by its own status, so a caller can tell it from a
  // failed write and try another name, as the next call does.
  EXPECT_EQ(WriteFileDurably(dir / "match.rbreplay", "mine", DurableWriteOptions{.replace = false}, reason),
            DurableWriteStatus::AlreadyThere);
  EXPECT_EQ(ReadFile(dir / "match.rbreplay"), "the other game's replay");
  EXPECT_EQ(WriteFileDurably(dir / "match-2.rbreplay", "mine", DurableWriteOptions{.replace = false}, reason),
            DurableWriteStatus::Written)
      << reason;
  EXPECT_EQ(ReadFile(dir / "match-2.rbreplay"), "mine");
  struct stat info {};
  ASSERT_EQ(stat((dir / "match-2.rbreplay").c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The two entries are match and match-2. A third would be a temp file left by the refused write
  // or by the successful one.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 2) << "no temp file is left behind";
}

// A temp file may belong to another game writing right now, unless the writer holds the folder's
// lock: then only old ones (a killed writer's) go. Folders and other files are never touched.
TEST(DurableFileTest, StaleTempFilesGoButAnotherWritersDoNot) {
  struct Case {
    bool soleWriter;
    bool youngKept;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    // A new folder for each case, since the first write removes files the second case needs again.
    TempDir dir;
    WriteFile(dir / "settings.json.tmp-young1", "another game is writing this");
    WriteFile(dir / "settings.json.tmp-old123", "a killed game left this");
    WriteFile(dir / "settings.json.tmp", "the old fixed name");
    // Just these two are aged. The young1 file keeps its fresh time, so its fate depends on
    // soleWriter alone.
    std::filesystem::last_write_time(dir / "settings.json.tmp-old123", HoursAgo(2));
    std::filesystem::last_write_time(dir / "settings.json.tmp", HoursAgo(2));
    std::filesystem::create_directory(dir / "settings.json.tmp-folder");
    // Starts with settings.json.tmp but has no dash after it, so clean-up by bare prefix would
    // delete it by mistake.
    WriteFile(dir / "settings.json.tmpfile", "not one of ours");
    std::string reason;
    ASSERT_EQ(WriteFileDurably(dir / "settings.json", "{}", DurableWriteOptions{.soleWriter = c.soleWriter}, reason),
              DurableWriteStatus::Written)
        << reason;
    EXPECT_EQ(std::filesystem::exists(dir / "settings.json.tmp-young1"), c.youngKept) << c.soleWriter;
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.json.tmp-old123"));
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.json.tmp"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "settings.json.tmp-folder"));
    EXPECT_TRUE(std::filesystem::exists(dir / "settings.json.tmpfile"));
    EXPECT_EQ(ReadFile(dir / "settings.json"), "{}");
  }
}

}  // namespace
}  // namespace rb
