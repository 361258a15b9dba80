/*
 * Checks the path from a file on disk to parsed JSON. ReadDataFile sorts out missing, unusable and
 * oversized files, ParseJson limits nesting and reports where a text goes wrong, and ReadJsonFile
 * turns a failure of either kind into one phrase. The remaining tests cover the bounded excerpts
 * used to quote a value and the check that a relative path stays within its folder.
 */
#include "engine/core/DataFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/TempDir.h"

namespace rb {
namespace {

using rb::testing::TempDir;
using rb::testing::WriteFile;

// A depth of 2 gives "[[]]", which is valid JSON, so the depth alone decides whether it is
// refused.
std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(DataFile, OnlyARegularFileWithinTheCapIsReadAndNothingBlocks) {
  TempDir dir;
  WriteFile(dir / "plain.json", "{}");
  WriteFile(dir / "big.json", std::string(2048, ' '));
  // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang the
  // test here.
  ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);
  // The link leads to a device that never reaches its end, so the file type has to be judged on
  // the link's target; link.json shows that links as such are accepted.
  std::filesystem::create_symlink("/dev/zero", dir / "zero.json");
  std::filesystem::create_directory(dir / "folder.json");
  std::filesystem::create_symlink(dir / "plain.json", dir / "link.json");
  struct Case {
    const char* name;
    DataFileRead::Status status;
    const char* problem;
  };
  using S = DataFileRead::Status;
  for (const Case& c :
       {Case{"plain.json", S::Ok, ""}, Case{"link.json", S::Ok, ""}, Case{"missing.json", S::Missing, ""},
        Case{"fifo.json", S::Unusable, "not a regular file"}, Case{"zero.json", S::Unusable, "not a regular file"},
        Case{"folder.json", S::Unusable, "a folder"}, Case{"big.json", S::Unusable, "larger than 1024 bytes"}}) {
    SCOPED_TRACE(c.name);
    auto start = std::chrono::steady_clock::now();
    DataFileRead read = ReadDataFile(dir / c.name, 1024);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "never waits for a writer";
    EXPECT_EQ(read.status, c.status);
    EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
    if (c.status == S::Ok) {
      EXPECT_EQ(read.text, "{}");
    }
  }
}

TEST(DataFile, DeepNestingIsRefusedWithItsPlaceAndTheRestParses) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    const char* message;
  };
  const std::string longToken = "\"" + std::string(100000, 'x');  // an unterminated string
  // The row with brackets inside a string is just one array deep: its 1000 brackets and the
  // escaped quote after them are text, so a depth count must follow strings and escapes.
  for (const Case& c : {
           Case{"at the limit", Nested(kMaxJsonDepth), true, ""},
           Case{"one deeper", Nested(kMaxJsonDepth + 1), false, "nested deeper than 64"},
           Case{"200,000 deep", Nested(200000), false, "nested deeper than 64"},
           Case{"deep objects", std::string(100000, '{'), false, "nested deeper than 64"},
           Case{"brackets inside a string", "[\"" + std::string(1000, '[') + "\\\"\"]", true, ""},
           Case{"a long bad token", longToken, false, "syntax error"},
       }) {
    SCOPED_TRACE(c.name);
    nlohmann::json out;
    JsonParseError error;
    EXPECT_EQ(ParseJson(c.text, out, error), c.ok);
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
    EXPECT_LT(error.message.size(), 200u) << "a message never quotes the whole document";
  }
  JsonParseError error;
  nlohmann::json out;
  // The object and its array already use two levels, so 62 more brackets reach the limit of 64 and
  // the 63rd breaks it. After two spaces that bracket stands in column 65, counted from 1.
  EXPECT_FALSE(ParseJson("{\"a\": [1,\n  " + Nested(100) + "]}", out, error));
  EXPECT_EQ(error.line, 2);
  EXPECT_EQ(error.column, 2 + (kMaxJsonDepth - 2) + 1) << "two spaces, then the bracket that goes one too deep";
}

TEST(DataFile, ReadJsonFileNamesWhatIsWrongInOnePhrase) {
  TempDir dir;
  WriteFile(dir / "deep.json", Nested(200000));
  WriteFile(dir / "good.json", "{\"a\": 1}");
  nlohmann::json out;
  std::string problem;
  EXPECT_FALSE(ReadJsonFile(dir / "deep.json", out, problem));
  EXPECT_EQ(problem, "not valid JSON at line 1, column 65: nested deeper than 64 levels of arrays and objects");
  EXPECT_FALSE(ReadJsonFile(dir / "missing.json", out, problem));
  EXPECT_EQ(problem, "cannot be read (it does not exist)");
  EXPECT_TRUE(ReadJsonFile(dir / "good.json", out, problem));
  EXPECT_EQ(out["a"], 1);
}

TEST(DataFile, AnExcerptIsTheCompactTextWhenShortAndBoundedOtherwise) {
  nlohmann::json small = {{"pref", {"money", 0}}};
  EXPECT_EQ(JsonExcerpt(small), small.dump());
  EXPECT_EQ(JsonExcerpt("text"), "\"text\"");
  nlohmann::json big = nlohmann::json::array();
  for (int i = 0; i < 100000; ++i) big.push_back(std::string(50, 'y'));
  // The extra three bytes are the UTF-8 length of the "…" that marks a cut.
  EXPECT_LE(JsonExcerpt(big).size(), 200u + 3u);
  EXPECT_EQ(JsonExcerpt(big).substr(0, 3), "[\"y");
  // Written out in full this value takes only 129 bytes (64 brackets on each side of the 1), so
  // the expected "…" comes from the nesting and not from the length.
  nlohmann::json deep = 1;
  for (int i = 0; i < kMaxJsonDepth; ++i) deep = nlohmann::json::array({deep});
  EXPECT_NE(JsonExcerpt(deep).find("…"), std::string::npos);
}

TEST(DataFile, OnlyPathsInsideTheFolderAreInside) {
  for (const char* inside : {"en.json", "tables/en.json", "./en.json"}) EXPECT_TRUE(IsInsideFolder(inside)) << inside;
  // The third path goes down one folder and up two, so it ends outside although it starts inside.
  for (const char* outside : {"", "../en.json", "tables/../../en.json", "/etc/passwd"})
    EXPECT_FALSE(IsInsideFolder(outside)) << outside;
}

}  // namespace
}  // namespace rb
