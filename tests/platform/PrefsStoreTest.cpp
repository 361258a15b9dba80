/*
 * Exercises the preferences store, from single typed sets up to a process killed in the middle of
 * a write. A set changes the working content in memory; with its last argument true it also brings
 * the disk up to date, otherwise the change waits for Save or a later important set. The tests
 * compare the store's getters, the file as a newly opened store reads it, and the records given to
 * the observer. Trouble with the file is expected as log lines and false results, while the game's
 * sets and gets carry on.
 */
#include "platform/PrefsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <thread>

#include "TempDir.h"
#include "engine/core/Log.h"

namespace rb {
namespace {

using rb::testing::ReadFile;
using rb::testing::TempDir;
using rb::testing::WriteFile;
using rb::testing::WritesFail;

// gtest builds a new fixture for each test, so files and captured lines don't carry over from one
// test to the next.
class PrefsStoreTest : public ::testing::Test {
 protected:
  PrefsStoreTest() { log.SetStderrEnabled(false); }

  std::filesystem::path File() const { return dir / PrefsStore::kFileName; }

  // What a fresh game would find on disk.
  nlohmann::json OnDisk() {
    // A separate log keeps whatever reopening reports out of captured, whose lines the tests
    // count.
    Log quiet;
    quiet.SetStderrEnabled(false);
    // Opening is not a neutral read: a corrupt file would be moved aside by it. Tests that need
    // the raw bytes use ReadFile instead.
    PrefsStore reopened(quiet, dir.Path());
    return reopened.Snapshot();
  }

  std::vector<std::filesystem::path> AsideFiles() const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
      if (entry.path().filename().string().starts_with("prefs.json.corrupt-")) found.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting gives callers a stable list.
    std::sort(found.begin(), found.end());
    return found;
  }

  Log log;
  // Attaches to log, so it has to be declared after it: members are built in this order and
  // destroyed in reverse.
  CapturingSink captured{log};
  TempDir dir;
};

// Reading a key as another type gives the caller's default, with no conversion: a stored int of -7
// read through GetFloat gives 9.5 here, not -7.
TEST_F(PrefsStoreTest, EachTypeReadsBackOnlyAsItsOwnType) {
  struct Case {
    const char* name;
    PrefsValue value;
  };
  const Case cases[] = {
      {"bool", true},
      {"int", std::int32_t{-7}},
      {"int min", std::numeric_limits<std::int32_t>::min()},
      {"int max", std::numeric_limits<std::int32_t>::max()},
      {"float", 0.25f},
      {"string", std::string("sword")},
      {"empty string", std::string()},
  };
  for (const auto& c : cases) {
    // No folder is given, so this store lives in memory, and a new one for each case makes sure
    // "k" starts out absent.
    PrefsStore store(log);
    EXPECT_FALSE(store.HasKey("k"));
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          // The branches have to be if constexpr: with a plain if, all four calls would be
          // compiled for each type, and a string can't be passed to SetBool.
          if constexpr (std::is_same_v<T, bool>) store.SetBool("k", v, true);
          if constexpr (std::is_same_v<T, std::int32_t>) store.SetInt("k", v, true);
          if constexpr (std::is_same_v<T, float>) store.SetFloat("k", v, true);
          if constexpr (std::is_same_v<T, std::string>) store.SetString("k", v, true);
        },
        c.value);
    EXPECT_TRUE(store.HasKey("k")) << c.name;
    EXPECT_FALSE(store.HasKey("K")) << "keys are case-sensitive";
    // get_if gives null for a type the variant doesn't hold, so each case expects its value from
    // one getter and the default from the others.
    const auto* b = std::get_if<bool>(&c.value);
    const auto* i = std::get_if<std::int32_t>(&c.value);
    const auto* f = std::get_if<float>(&c.value);
    const auto* s = std::get_if<std::string>(&c.value);
    // Defaults that no case stores, so a default is told apart from a stored value.
    EXPECT_EQ(store.GetBool("k", false), b ? *b : false) << c.name;
    // A bool has no spare value to serve as a telltale default, so both are tried. With true
    // stored, the false default proves the value was read; with another type stored, the answer
    // has to follow the default.
    EXPECT_EQ(store.GetBool("k", true), b ? *b : true) << c.name;
    EXPECT_EQ(store.GetInt("k", 99), i ? *i : 99) << c.name;
    EXPECT_EQ(store.GetFloat("k", 9.5f), f ? *f : 9.5f) << c.name;
    EXPECT_EQ(store.GetString("k", "default"), s ? *s : "default") << c.name;
  }
}

TEST_F(PrefsStoreTest, MissingKeysGiveTheDefaultQuietly) {
  PrefsStore store(log, dir.Path());
  EXPECT_FALSE(store.HasKey("money"));
  EXPECT_EQ(store.GetInt("money", 0), 0);
  EXPECT_EQ(store.GetBool("sound", true), true);
  EXPECT_EQ(store.GetFloat("CameraSensivity", 2.0f), 2.0f);
  EXPECT_EQ(store.GetString("selected_skin", ""), "");
  // A missing file is as ordinary as a missing key, so a first start logs nothing.
  EXPECT_TRUE(captured.Lines().empty());
  EXPECT_FALSE(std::filesystem::exists(File())) << "reading writes nothing";
}

TEST_F(PrefsStoreTest, ValuesSurviveARestartWithTheirTypes) {
  {
    // The inner block ends this store before the next one opens, so the values below can come from
    // nowhere but the file.
    PrefsStore store(log, dir.Path());
    store.SetInt("money", 200, true);
    store.SetBool("sound", false, true);
    store.SetFloat("CameraSensivity", 0.1f, true);
    store.SetFloat("negative zero", -0.0f, true);
    store.SetFloat("subnormal", std::numeric_limits<float>::denorm_min(), true);
    store.SetFloat("infinite", std::numeric_limits<float>::infinity(), true);
    store.SetString("selected_skin", "knight", true);
  }
  PrefsStore store(log, dir.Path());
  EXPECT_EQ(store.GetInt("money", 0), 200);
  EXPECT_EQ(store.GetBool("sound", true), false);
  EXPECT_EQ(store.GetFloat("CameraSensivity", 0), 0.1f);
  // -0.0f == 0.0f is true, so the sign bit is checked. The default of 1 is positive and can't pass
  // for the stored value.
  EXPECT_TRUE(std::signbit(store.GetFloat("negative zero", 1)));
  EXPECT_EQ(store.GetFloat("subnormal", 0), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(store.GetFloat("infinite", 0), std::numeric_limits<float>::infinity());
  EXPECT_EQ(store.GetString("selected_skin", ""), "knight");
  // The type came back as well: money is still an int, so reading it as a string gives the
  // default.
  EXPECT_EQ(store.GetString("money", "none"), "none");
  EXPECT_TRUE(captured.Lines().empty());
}

TEST_F(PrefsStoreTest, StringsKeepEveryCharacter) {
  // The NUL case passes its length, 3 + 1 + 6 = 10, because a plain literal would stop at the NUL.
  // The last string is 1,048,576 characters, long but within the 4 MB that loading accepts.
  const std::string cases[] = {
      "меч,топор,булава",                // Cyrillic and the id-list separator
      "say \"hi\"\\ 'there'",            // quotes and a backslash
      "line one\nline two\r\n\ttabbed",  // control characters
      std::string("nul\0inside", 10),
      "\xF0\x9F\x97\xA1 Türkçe ğ",  // outside the BMP, Turkish letters
      std::string(1 << 20, 'x'),    // any length
  };
  {
    PrefsStore store(log, dir.Path());
    for (std::size_t i = 0; i < std::size(cases); ++i) store.SetString("key " + std::to_string(i), cases[i], true);
    // Keys pass through the same JSON escaping as values, so one with quotes, a comma and a
    // newline has to survive too.
    store.SetString("ключ, \"с\" запятой\n", "value", true);
  }
  PrefsStore store(log, dir.Path());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(store.GetString("key " + std::to_string(i), "missing"), cases[i]) << i;
  }
  EXPECT_EQ(store.GetString("ключ, \"с\" запятой\n", ""), "value");
}

TEST_F(PrefsStoreTest, ImportantSetsWriteThroughOnlyWhenTheValueChanges) {
  PrefsStore store(log, dir.Path());
  store.SetInt("money", 200, true);
  EXPECT_EQ(store.WriteCount(), 1);
  // The nested braces build a JSON object from one key and value, so this is {"int": 200}, the
  // typed form a snapshot uses.
  EXPECT_EQ(OnDisk()["money"], nlohmann::json({{"int", 200}}));

  const std::string before = ReadFile(File());
  store.SetInt("money", 200, true);
  EXPECT_EQ(store.WriteCount(), 1) << "an equal value writes nothing";
  EXPECT_EQ(ReadFile(File()), before);

  // Counting on from 1, the 0.0 makes it 2 and the -0.0 makes it 3, although == calls them equal.
  store.SetFloat("sens", 0.0f, true);
  store.SetFloat("sens", -0.0f, true);
  EXPECT_EQ(store.WriteCount(), 3) << "-0 is a different float from 0";
  store.SetString("money", "200", true);
  EXPECT_EQ(store.WriteCount(), 4) << "a new type is a change";

  store.SetInt("money", 300, false);
  EXPECT_EQ(store.WriteCount(), 4) << "without the flag the disk waits";
  // The file still holds the string while memory already holds the int 300. The two differ until
  // the Save below.
  EXPECT_EQ(OnDisk()["money"], nlohmann::json({{"string", "200"}}));
  EXPECT_TRUE(store.HasUnsavedChanges());

  EXPECT_TRUE(store.Save());
  EXPECT_EQ(store.WriteCount(), 5);
  EXPECT_EQ(OnDisk()["money"], nlohmann::json({{"int", 300}}));
  EXPECT_TRUE(store.Save()) << "the disk holds the content";
  EXPECT_EQ(store.WriteCount(), 5) << "a save with nothing changed writes nothing";
  // A default-made directory iterator marks the end, so the distance is the number of entries,
  // here just prefs.json.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temp file is left";
}

TEST_F(PrefsStoreTest, DeleteAllClearsTheWorkingContentUntilTheNextWrite) {
  PrefsStore store(log, dir.Path());
  store.SetInt("money", 200, true);
  store.SetString("selected_skin", "knight", true);
  const int writes = store.WriteCount();

  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("money"));
  EXPECT_EQ(store.GetInt("money", 0), 0);
  EXPECT_EQ(store.WriteCount(), writes);
  // The two keys saved before are still in the file, since DeleteAll touches memory alone.
  EXPECT_EQ(OnDisk().size(), 2u) << "the disk keeps everything until a save";

  EXPECT_TRUE(store.Save());
  EXPECT_EQ(OnDisk(), nlohmann::json::object());

  store.SetInt("money", 200, true);
  store.DeleteAll();
  // A write carries the whole working content, not one changed key. Money reached the disk two
  // lines up, and this set removes it there by writing a file that holds levelup alone.
  store.SetInt("levelup", 1, true);
  EXPECT_EQ(OnDisk(), nlohmann::json({{"levelup", {{"int", 1}}}})) << "an important set writes the cleared content";
}

TEST_F(PrefsStoreTest, FailedWriteKeepsTheOldFileAndRetriesLater) {
  PrefsStore store(log, dir.Path());
  store.SetInt("money", 100, true);
  const std::string before = ReadFile(File());

  std::vector<PrefsEvent> events;
  store.SetObserver([&](const PrefsEvent& e) { events.push_back(e); });
  {
    // Writes fail while this object lives. The block ends before the recovery checks, so the later
    // set can reach the disk.
    WritesFail full;
    store.SetInt("money", 250, true);
    // A failed write still gives the set its one record, marked unwritten.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].written);
    EXPECT_FALSE(store.Save());
  }
  EXPECT_EQ(ReadFile(File()), before);
  EXPECT_EQ(store.GetInt("money", 0), 250) << "the working content is kept";
  EXPECT_TRUE(store.HasUnsavedChanges());
  // Two attempts, the set and the Save, each leave a line.
  ASSERT_EQ(captured.Count("Could not save preferences to '" + File().string() + "'"), 2);
  EXPECT_TRUE(captured.Contains("File too large"));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"prefs.json"}) << "a failed write leaves no temp file behind";

  // Normally an equal value is not written. Here the disk still holds 100, so the same set has to
  // try again, and its success is logged as well.
  store.SetInt("money", 250, true);
  EXPECT_TRUE(events.back().written) << "an equal value still catches the disk up after a failure";
  EXPECT_EQ(OnDisk()["money"], nlohmann::json({{"int", 250}}));
  EXPECT_TRUE(captured.Contains("saved to '" + File().string() + "' again"));
  EXPECT_FALSE(store.HasUnsavedChanges());
}

TEST_F(PrefsStoreTest, ADataFolderThatIsAFileCostsTheSavesNotTheGame) {
  WriteFile(dir / "not-a-folder", "x");
  // The constructor reports the trouble and carries on, leaving a store that works from memory.
  PrefsStore store(log, dir / "not-a-folder");
  EXPECT_TRUE(captured.Contains("Could not create the data folder"));
  store.SetInt("money", 5, true);
  EXPECT_EQ(store.GetInt("money", 0), 5);
  // WriteCount counts writes that succeeded, so the failed attempt leaves it at 0.
  EXPECT_EQ(store.WriteCount(), 0);
  EXPECT_TRUE(captured.Contains("Could not save preferences to '" + (dir / "not-a-folder/prefs.json").string()));
  EXPECT_EQ(ReadFile(dir / "not-a-folder"), "x");
}

TEST_F(PrefsStoreTest, CorruptFileIsMovedAsideAndTheStoreStartsEmpty) {
  struct Case {
    const char* name;
    // A std::string, because the binary case starts with a NUL and a char pointer would make it
    // look empty.
    std::string text;
    const char* problem;
  };
  // 4294967296 is 2^32, which would become 0 if cut to 32 bits. The 200,000 brackets would need as
  // many nested calls in a parser that recurses, so depth is capped at 64. The two cases of 60
  // stay under the cap, at 61 levels with the root object and 62 with the values object as well,
  // so they are refused for their shape and not for their depth.
  const Case cases[] = {
      {"truncated", R"({"format": 1, "values": {"money": {"int": 2)", "not valid JSON"},
      {"empty", "", "not valid JSON"},
      {"binary", std::string("\0\x01\xff", 3), "not valid JSON"},
      {"wrong shape", R"({"format": 1, "values": {"money": 200}})", "value \"money\""},
      {"out of range", R"({"format": 1, "values": {"money": {"int": 4294967296}}})", "32-bit integer range"},
      {"nested 200,000 deep", std::string(200000, '[') + std::string(200000, ']'), "nested deeper than 64"},
      {"a deep format", "{\"format\": " + std::string(60, '[') + std::string(60, ']') + "}", "must be a whole number"},
      {"a deep value", R"({"format": 1, "values": {"money": )" + std::string(60, '[') + std::string(60, ']') + "}}",
       "value \"money\""},
  };
  for (const auto& c : cases) {
    TempDir caseDir;
    // Loading happens in the constructor, so the lines of the previous case have to go before the
    // store is opened.
    captured.Clear();
    const auto file = caseDir / "prefs.json";
    WriteFile(file, c.text);
    PrefsStore store(log, caseDir.Path());
    EXPECT_EQ(store.Snapshot(), nlohmann::json::object()) << c.name;
    // Unlike a file in a newer format, a corrupt one doesn't block saving, because its bytes are
    // already kept elsewhere.
    EXPECT_FALSE(store.ReadOnly()) << c.name;
    EXPECT_FALSE(std::filesystem::exists(file)) << c.name;

    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(caseDir.Path())) aside.push_back(entry.path());
    // One entry means the file was renamed and no empty replacement was written before the first
    // save.
    ASSERT_EQ(aside.size(), 1u) << c.name;
    EXPECT_TRUE(aside[0].filename().string().starts_with("prefs.json.corrupt-")) << aside[0];
    EXPECT_EQ(ReadFile(aside[0]), c.text) << c.name << ": the player's bytes are kept as they were";
    // One line has to give the player everything: the file, where it went and what was wrong.
    ASSERT_EQ(captured.Lines().size(), 1u) << c.name;
    const auto& line = captured.Lines()[0];
    EXPECT_EQ(line.level, LogLevel::Error);
    EXPECT_NE(line.text.find(file.string()), std::string::npos) << line.text;
    EXPECT_NE(line.text.find(aside[0].string()), std::string::npos) << line.text;
    EXPECT_NE(line.text.find(c.problem), std::string::npos) << line.text;

    store.SetInt("money", 1, true);
    EXPECT_EQ(store.WriteCount(), 1) << c.name << ": the game saves again from a fresh file";
    EXPECT_EQ(ReadFile(aside[0]), c.text);
  }
}

TEST_F(PrefsStoreTest, EachCorruptFileIsKeptUnderItsOwnName) {
  // The two openings follow each other at once, so names made from a coarse clock alone could
  // clash and the second file could replace the first.
  WriteFile(File(), "first");
  { PrefsStore store(log, dir.Path()); }
  WriteFile(File(), "second");
  { PrefsStore store(log, dir.Path()); }
  auto aside = AsideFiles();
  ASSERT_EQ(aside.size(), 2u);
  // A set, because the order of the names need not match the order in which the files were moved.
  std::set<std::string> contents{ReadFile(aside[0]), ReadFile(aside[1])};
  EXPECT_EQ(contents, (std::set<std::string>{"first", "second"}));
}

TEST_F(PrefsStoreTest, AFifoADeviceLinkOrAHugeFileIsMovedAsideWithoutWaiting) {
  struct Case {
    const char* name;
    // Returns void because gtest's ASSERT macros need that. A failed ASSERT inside leaves the
    // lambda, not the test.
    std::function<void(const std::filesystem::path&)> make;
    const char* problem;
  };
  // A plain open of a fifo waits for a writer, and reading /dev/zero has no end, so the kind of
  // file has to be known before it is read. The huge file is one byte over the limit.
  const Case cases[] = {
      {"fifo", [](const std::filesystem::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, "not a regular file"},
      {"/dev/zero", [](const std::filesystem::path& f) { std::filesystem::create_symlink("/dev/zero", f); },
       "not a regular file"},
      {"huge", [](const std::filesystem::path& f) { WriteFile(f, std::string(PrefsStore::kMaxFileBytes + 1, ' ')); },
       "larger than 4 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir caseDir;
    captured.Clear();
    c.make(caseDir / "prefs.json");
    PrefsStore store(log, caseDir.Path());
    EXPECT_TRUE(captured.Contains(c.problem)) << (captured.Lines().empty() ? "" : captured.Lines()[0].text);
    // symlink_status looks at the link itself, so a link left in place would be noticed whatever
    // it points to.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(caseDir / "prefs.json")));
    store.SetInt("money", 1, true);
    EXPECT_EQ(store.WriteCount(), 1) << "the game saves to a fresh file";
  }
}

TEST_F(PrefsStoreTest, StaleTempFilesOfAnyNameGoAtTheNextSaveButFoldersStay) {
  // Both leftovers were written just now, so this clean-up doesn't wait for them to grow old.
  WriteFile(dir / "prefs.json.tmp", "half a save from an old game");
  WriteFile(dir / "prefs.json.tmp-Ab12Cd", "half a save from a killed one");
  std::filesystem::create_directory(dir / "prefs.json.tmp-folder");
  WriteFile(dir / "other.tmp", "not ours");
  PrefsStore store(log, dir.Path());
  store.SetInt("money", 5, true);
  EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.tmp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "prefs.json.tmp-Ab12Cd"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "prefs.json.tmp-folder"));
  EXPECT_TRUE(std::filesystem::exists(dir / "other.tmp"));
  EXPECT_EQ(OnDisk()["money"], nlohmann::json({{"int", 5}}));
  EXPECT_EQ(std::filesystem::status(File()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "the save is the player's own";
}

TEST_F(PrefsStoreTest, ALinkedSaveIsWrittenThroughToItsTargetAndStaysALink) {
  TempDir elsewhere;
  std::filesystem::create_directories(elsewhere / "synced");
  WriteFile(elsewhere / "synced" / "mine.json", R"({"format": 1, "values": {"money": {"int": 7}}})");
  std::filesystem::create_symlink(elsewhere / "synced" / "mine.json", dir / "hop.json");
  // A relative link is resolved from the folder it sits in, not from the working directory, so
  // following the chain has to join hop.json to the data folder.
  std::filesystem::create_symlink("hop.json", File());  // a chain of two links, one relative
  PrefsStore store(log, dir.Path());
  EXPECT_EQ(store.GetInt("money", 0), 7);
  store.SetInt("money", 8, true);
  // Renaming a new file over prefs.json would replace the link with a regular file. The write has
  // to follow both links and replace the last target.
  EXPECT_TRUE(std::filesystem::is_symlink(File()));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "hop.json"));
  EXPECT_NE(ReadFile(elsewhere / "synced" / "mine.json").find("\"int\": 8"), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere / "synced"), {}), 1) << "no temp left";
  // The two entries are the links prefs.json and hop.json, so no temp file stayed on this side
  // either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST_F(PrefsStoreTest, UnreadableFileIsMovedAsideToo) {
  // A folder under the file's name can't be read as a file, but it can be renamed like one, and
  // that frees the name for the next save.
  std::filesystem::create_directory(File());
  PrefsStore store(log, dir.Path());
  EXPECT_TRUE(captured.Contains("it is a folder, not a file"));
  ASSERT_EQ(AsideFiles().size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(AsideFiles()[0]));
  store.SetInt("money", 1, true);
  EXPECT_EQ(store.WriteCount(), 1);
}

TEST_F(PrefsStoreTest, NewerFormatFileIsLeftAloneAndTheStoreIsReadOnly) {
  // The int64 type and the cloud member would both be errors in format 1. Treating this file as
  // corrupt would move away a save that a newer game can still read.
  const std::string newer = R"({"format": 2, "values": {"money": {"int64": 5}}, "cloud": true})";
  WriteFile(File(), newer);
  PrefsStore store(log, dir.Path());
  EXPECT_TRUE(store.ReadOnly());
  EXPECT_TRUE(captured.Contains("'" + File().string() + "' has format 2, newer than this game's 1"));

  std::vector<PrefsEvent> events;
  store.SetObserver([&](const PrefsEvent& e) { events.push_back(e); });
  store.SetInt("money", 10, true);
  store.SetInt("money", 20, true);
  // Save returns false because the changes exist in memory alone and can't reach this file.
  EXPECT_FALSE(store.Save());
  EXPECT_EQ(store.GetInt("money", 0), 20) << "the session still plays with its changes";
  EXPECT_EQ(ReadFile(File()), newer);
  EXPECT_TRUE(AsideFiles().empty());
  EXPECT_EQ(store.WriteCount(), 0);
  // Two important sets and a Save were refused, yet the log has a single line about it.
  EXPECT_EQ(captured.Count("read-only"), 1) << "the refusal is reported once";
  for (const auto& e : events) EXPECT_FALSE(e.written);
}

TEST_F(PrefsStoreTest, InvalidUtf8IsRefusedAndNeverBreaksTheFile) {
  PrefsStore store(log, dir.Path());
  store.SetInt("money", 1, true);
  store.SetString("name", "\xff\xfe", true);
  // An overlong form of "/", used as a key this time, so keys are checked as well as values.
  // Together with the bad value above, that gives the two log lines counted below.
  store.SetInt("\xc0\xaf", 1, true);
  EXPECT_FALSE(store.HasKey("name"));
  EXPECT_EQ(store.Snapshot().size(), 1u);
  EXPECT_EQ(captured.Count("not valid UTF-8"), 2);
  // The refused sets changed nothing, so the content still matches the disk and Save succeeds.
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(OnDisk()["money"], nlohmann::json({{"int", 1}}));
}

TEST_F(PrefsStoreTest, ABatchReachesTheDiskInOneWriteAtItsEndWithItsRecordsInOrder) {
  PrefsStore store(log, dir.Path());
  store.SetInt("money", 150, true);
  std::vector<PrefsEvent> events;
  store.SetObserver([&](const PrefsEvent& e) { events.push_back(e); });
  {
    // Batches nest, and the write comes when the outermost one ends. Until then important sets and
    // Save change memory and queue their records.
    PrefsStore::Batch purchase(store);
    store.SetInt("money", 0, true);
    {
      // A batch can be made from a pointer as well as from a reference. The pointer may be null,
      // as the last line of this test shows.
      PrefsStore::Batch inner(&store);
      store.SetString("purchased_weapons", "hands,sword", true);
      store.SetString("selected_weapon", "hands", false);
    }
    EXPECT_EQ(store.WriteCount(), 1) << "an inner batch's end writes nothing";
    // Inside a batch, true means the save was accepted, not that it is on disk: the count stays at
    // 1 and the file still has money at 150.
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(store.WriteCount(), 1);
    EXPECT_EQ(OnDisk(), nlohmann::json({{"money", {{"int", 150}}}})) << "nothing reaches the disk before the end";
    EXPECT_TRUE(events.empty()) << "the records wait for the outcome";
  }
  // Three sets and a Save together add one write, from 1 to 2.
  EXPECT_EQ(store.WriteCount(), 2);
  EXPECT_EQ(OnDisk(), nlohmann::json({{"money", {{"int", 0}}},
                                      {"purchased_weapons", {{"string", "hands,sword"}}},
                                      {"selected_weapon", {{"string", "hands"}}}}));
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].key, "money");
  EXPECT_EQ(events[1].key, "purchased_weapons");
  EXPECT_EQ(events[2].key, "selected_weapon");
  EXPECT_EQ(events[3].kind, PrefsEvent::Kind::Save);
  EXPECT_TRUE(events[0].written);
  EXPECT_TRUE(events[1].written);
  // Its value did reach the disk in the same write, as the file check above shows. The record
  // tells whether the call asked for a write.
  EXPECT_FALSE(events[2].written) << "a set without the flag is never reported as written";
  EXPECT_TRUE(events[3].written);

  // Nothing changed: the batch writes nothing and says so.
  events.clear();
  {
    PrefsStore::Batch again(store);
    store.SetInt("money", 0, true);
    // Both calls still get a record, though neither has anything to write.
    store.Save();
  }
  EXPECT_EQ(store.WriteCount(), 2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_FALSE(events[0].written);
  EXPECT_FALSE(events[1].written);

  PrefsStore::Batch none(nullptr);  // a behaviour without a store still compiles the same code
}

TEST_F(PrefsStoreTest, AFailedBatchWriteLeavesTheOldFileWholeAndReportsEveryRecordUnwritten) {
  PrefsStore store(log, dir.Path());
  store.SetInt("money", 200, true);
  const std::string before = ReadFile(File());
  std::vector<PrefsEvent> events;
  store.SetObserver([&](const PrefsEvent& e) { events.push_back(e); });
  {
    // Declared before the batch on purpose: locals are destroyed in reverse order, so the batch
    // ends, and tries its write, while writes still fail.
    WritesFail full;
    PrefsStore::Batch win(store);
    store.SetInt("levelup", 2, true);
    store.SetInt("money", 300, true);
  }
  EXPECT_EQ(ReadFile(File()), before);
  ASSERT_EQ(events.size(), 2u);
  // Both records share the fate of the one write, so none claims to be on disk when the file is
  // unchanged.
  EXPECT_FALSE(events[0].written);
  EXPECT_FALSE(events[1].written);
  EXPECT_EQ(captured.Count("Could not save preferences"), 1) << "one attempt for the whole batch";
  EXPECT_TRUE(store.HasUnsavedChanges());
  EXPECT_TRUE(store.Save()) << "the next save catches the disk up";
  // Levelup was set inside the failed batch and comes through, so the working content outlived the
  // failure.
  EXPECT_EQ(OnDisk()["levelup"], nlohmann::json({{"int", 2}}));
}

TEST_F(PrefsStoreTest, ObserverSeesEverySetSaveAndDeleteAll) {
  PrefsStore store(log, dir.Path());
  std::vector<PrefsEvent> events;
  store.SetObserver([&](const PrefsEvent& e) { events.push_back(e); });
  store.SetInt("money", 200, true);
  store.SetInt("money", 200, true);
  store.SetFloat("sens", 1.5f, false);
  store.Save();
  store.DeleteAll();

  ASSERT_EQ(events.size(), 5u);
  using Kind = PrefsEvent::Kind;
  EXPECT_EQ(events[0].kind, Kind::Set);
  EXPECT_EQ(events[0].key, "money");
  // Compares the characters of the two C strings, not their addresses.
  EXPECT_STREQ(PrefsValueTypeName(events[0].value), "int");
  EXPECT_EQ(PrefsValueToJson(events[0].value), 200);
  EXPECT_TRUE(events[0].written);
  EXPECT_FALSE(events[1].written) << "an equal value is recorded, unwritten";
  EXPECT_STREQ(PrefsValueTypeName(events[2].value), "float");
  EXPECT_FALSE(events[2].written);
  EXPECT_EQ(events[3].kind, Kind::Save);
  // The float set before it had no flag and was still waiting, so this Save had something to
  // write.
  EXPECT_TRUE(events[3].written);
  EXPECT_EQ(events[4].kind, Kind::DeleteAll);

  // An empty function removes the observer, and the set after it adds no sixth record.
  store.SetObserver({});
  store.SetInt("money", 1, true);
  EXPECT_EQ(events.size(), 5u);
}

TEST_F(PrefsStoreTest, InMemoryStoreCountsWritesWithoutTouchingTheDisk) {
  PrefsStore store(log);
  EXPECT_TRUE(store.InMemory());
  store.SetInt("money", 1, true);
  store.SetInt("money", 1, true);
  store.SetInt("money", 2, false);
  // The first set counts, the equal one doesn't and the one without the flag waits, which leaves
  // 1. The Save then takes the waiting value and makes it 2, the same counting as with a file.
  EXPECT_EQ(store.WriteCount(), 1);
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(store.WriteCount(), 2);
  EXPECT_TRUE(store.FilePath().empty());
}

TEST_F(PrefsStoreTest, PresetsLoadTypedValuesAndNameEveryBadKey) {
  PrefsStore store(log);
  std::vector<PrefsEvent> events;
  store.SetObserver([&](const PrefsEvent& e) { events.push_back(e); });
  // Two entries are bad on purpose: levelup is a fraction under the int type, and language is a
  // bare string with no type around it.
  auto preset = nlohmann::json::parse(R"({
      "money": {"int": 200}, "sound": {"bool": false}, "CameraSensivity": {"float": 0.5},
      "selected_skin": {"string": "knight"}, "levelup": {"int": 1.5}, "language": "Russian"})");
  auto problems = store.LoadTyped(preset);
  ASSERT_EQ(problems.size(), 2u);
  // A JSON object of this library keeps its keys sorted, so language is reported before levelup
  // although the text has them the other way round.
  EXPECT_NE(problems[0].find("\"language\""), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("\"levelup\""), std::string::npos) << problems[1];
  // The good keys are loaded even though others in the same preset were refused.
  EXPECT_EQ(store.GetInt("money", 0), 200);
  EXPECT_EQ(store.GetFloat("CameraSensivity", 0), 0.5f);
  EXPECT_TRUE(events.empty()) << "a preset is the starting state, not the game's sets";
  EXPECT_EQ(store.WriteCount(), 0);

  preset.erase("levelup");
  preset.erase("language");
  EXPECT_EQ(store.Snapshot(), preset) << "a snapshot has the preset's shape";
  // A preset that isn't an object has no keys to name, so it gives one problem for the whole.
  EXPECT_EQ(store.LoadTyped(nlohmann::json::array()).size(), 1u);
}

// A game killed at any moment, however often, leaves a file that parses and holds a value it wrote.
TEST_F(PrefsStoreTest, KilledWriterAlwaysLeavesAWholeFile) {
  using Clock = std::chrono::steady_clock;
  constexpr int kKills = 200;
  // The fixed seed repeats the draws, but the moment of each kill still depends on the timing of
  // the run.
  std::mt19937 random(20240601);
  std::int32_t last = 0;  // what the file held after the previous kill
  for (int kill = 0; kill < kKills; ++kill) {
    int channel[2];
    ASSERT_EQ(pipe(channel), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(channel[0]);
      Log quiet;
      quiet.SetStderrEnabled(false);
      PrefsStore store(quiet, dir.Path());
      // Carries on from what the previous child left, so the counter climbs through the whole test
      // and a lost write shows as a step back.
      std::int32_t value = store.GetInt("counter", 0);
      // The loop ends by _exit or by the kill, so the child can't run on into the parent's half of
      // the test.
      for (;;) {
        ++value;
        // Announced before the write, so the parent knows every value that may be on disk, and
        // knows the previous write has finished.
        if (write(channel[1], &value, sizeof value) != sizeof value) _exit(2);
        store.SetInt("counter", value, true);
      }
    }
    // While the parent holds this end open, the pipe has no end of file, and the draining loop
    // further down would wait forever.
    close(channel[1]);
    auto readValue = [&](std::int32_t& value) { return read(channel[0], &value, sizeof value) == sizeof value; };

    // Let the child finish a random number of writes, then kill it somewhere inside the next one:
    // the delay is drawn from the length of the write just timed, so this holds on any disk.
    const int announcements = std::uniform_int_distribution<int>(1, 4)(random);
    std::int32_t attempted = 0;
    auto previous = Clock::now();
    // A starting guess for when one announcement is drawn, since timing a write takes two of them.
    auto interval = std::chrono::microseconds(1000);
    for (int i = 0; i < announcements; ++i) {
      ASSERT_TRUE(readValue(attempted)) << "the writer died by itself";
      auto now = Clock::now();
      if (i > 0) interval = std::chrono::duration_cast<std::chrono::microseconds>(now - previous);
      previous = now;
    }
    // The delay runs from 0 to a quarter more than the measured time, so for 1000 microseconds it
    // is 0 to 1250. Some kills therefore land just after the write has ended.
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<std::int64_t>(0, interval.count() + interval.count() / 4)(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is gone, so the file and the pipe can't change while they are checked.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
    // Collects values announced after the last timed read. They sit in the pipe even though the
    // writer is dead, and any of them may be on disk. The loop stops at end of file.
    for (std::int32_t announced = 0; readValue(announced);) attempted = announced;
    close(channel[0]);

    std::int32_t onDisk = 0;
    // The first child may die before its first write is complete, and then there is no file yet
    // and 0 is the right answer.
    if (std::filesystem::exists(File())) {
      PrefsParseResult parsed = ParsePrefsDocument(ReadFile(File()));
      ASSERT_EQ(parsed.status, PrefsParseStatus::Ok) << "kill " << kill << ": " << parsed.error;
      ASSERT_EQ(parsed.values.size(), 1u);
      onDisk = std::get<std::int32_t>(parsed.values.at("counter"));
    }
    // Announcing a value means the one before it was written. With last at 10 and 3 announcements
    // the child named 11, 12 and 13, so 12 is surely on disk: 10 + 3 - 1. The upper bound is the
    // last value named.
    ASSERT_GE(onDisk, last + announcements - 1) << "kill " << kill << ": a completed write was lost";
    ASSERT_LE(onDisk, attempted) << "kill " << kill << ": a value nobody wrote";
    last = onDisk;
  }
  // Each child opened the file left by the one before, so a damaged file would have been moved
  // aside and would be found here.
  EXPECT_TRUE(AsideFiles().empty());
}

}  // namespace
}  // namespace rb
