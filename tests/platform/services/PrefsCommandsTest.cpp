/*
 * Drives the "pref" console command against a preference store in a temporary folder and checks
 * the reply, the stored value and the number of writes. The command reaches the store through the
 * engine's services, so the fixture provides it there before registering the command, and one test
 * leaves it out to get the reply for that. An accepted value that differs from the stored one is
 * written at once; a refused command leaves the store and its write count as they were.
 */
#include "platform/PrefsCommands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../TempDir.h"
#include "engine/core/Engine.h"
#include "platform/PrefsStore.h"

namespace rb {
namespace {

struct PrefsCommandsFixture : ::testing::Test {
  Engine engine{EngineConfig{.logToStderr = false}};
  testing::TempDir dir;
  // Shared with the engine's services, so the tests look at the very object the command changes.
  // It is built from engine and dir and must stay declared after both.
  std::shared_ptr<PrefsStore> store = std::make_shared<PrefsStore>(engine.GetLog(), dir.Path());

  void SetUp() override {
    engine.GetServices().Provide<PrefsStore>(store);
    RegisterPrefsCommands(engine);
  }
  ConsoleResult Run(const std::string& line) { return engine.GetConsole().Execute(line); }
};

TEST_F(PrefsCommandsFixture, SetWritesThroughAndGetReadsBack) {
  // A string value is the rest of the line as typed, so the note keeps its spaces, comma and
  // quotes. A key with spaces needs quotes, which do not become part of it.
  const std::string commands[] = {
      "pref set money int 200",
      "pref set sound bool false",
      "pref set CameraSensivity float 2.5",
      "pref set language string Russian",
      "pref set note string два слова, \"и кавычки\"",
      "pref set \"key with space\" int -2147483648",
  };
  for (const std::string& command : commands) {
    // Taken anew before each command, so the check is for exactly one write per set.
    int writes = store->WriteCount();
    ConsoleResult set = Run(command);
    ASSERT_TRUE(set.ok) << command << ": " << set.text;
    EXPECT_EQ(store->WriteCount(), writes + 1) << command << ": the important flag writes at once";
    EXPECT_FALSE(store->HasUnsavedChanges());
  }
  EXPECT_EQ(store->GetInt("money", 0), 200);
  EXPECT_FALSE(store->GetBool("sound", true));
  EXPECT_FLOAT_EQ(store->GetFloat("CameraSensivity", 0), 2.5f);
  EXPECT_EQ(store->GetString("note", ""), "два слова, \"и кавычки\"");
  EXPECT_EQ(store->GetInt("key with space", 0), INT32_MIN);

  // The reply puts quotes around string values only; a key that had to be quoted is printed
  // without them.
  EXPECT_EQ(Run("pref get money").text, "money = 200 (int)");
  EXPECT_EQ(Run("pref get language").text, "language = \"Russian\" (string)");
  EXPECT_EQ(Run("pref get \"key with space\"").text, "key with space = -2147483648 (int)");
  EXPECT_EQ(Run("pref get nothing").text, "nothing is not set");

  // The same value again writes nothing: the store's own rule, not the command's.
  int writes = store->WriteCount();
  EXPECT_TRUE(Run("pref set money int 200").ok);
  EXPECT_EQ(store->WriteCount(), writes);

  // A second store on the same folder starts from the file, so the value must have reached the
  // disk and not just the first store's memory.
  PrefsStore reread(engine.GetLog(), dir.Path());
  EXPECT_EQ(reread.GetInt("money", 0), 200);
}

TEST_F(PrefsCommandsFixture, BadInputIsRefusedAndChangesNothing) {
  struct Case {
    std::string command;
    std::string mentions;
  };
  // 2147483648 is one more than the largest int. "12abc" and "1.5" begin with valid digits, so the
  // whole text has to be a number, not just its start. 1e60 is a proper number, but a float ends
  // near 3.4e38.
  const Case cases[] = {
      {"pref set money long 5", "TYPE is bool, int, float or string"},
      {"pref set money int 2147483648", "outside the int range"},
      {"pref set money int 12abc", "an int is a whole number"},
      {"pref set money int 1.5", "an int is a whole number"},
      {"pref set sound bool yes", "a bool is true or false"},
      {"pref set f float 1e60", "beyond the float range"},
      {"pref set f float two", "a float is a number"},
      {"pref set money int", "needs KEY, TYPE and VALUE"},
      {"pref get money extra", "takes only KEY"},
      {"pref delete money", "unknown pref action"},
      {"pref", "missing ACTION"},
  };
  for (const Case& c : cases) {
    ConsoleResult r = Run(c.command);
    EXPECT_FALSE(r.ok) << c.command;
    EXPECT_NE(r.text.find(c.mentions), std::string::npos) << c.command << " -> " << r.text;
  }
  // The store started empty, so a zero count and two absent keys show that no refused command got
  // as far as storing its value.
  EXPECT_EQ(store->WriteCount(), 0);
  EXPECT_FALSE(store->HasKey("money"));
  EXPECT_FALSE(store->HasKey("f"));
}

TEST(PrefsCommandsNoStoreTest, SaysThereIsNoStore) {
  Engine engine{EngineConfig{.logToStderr = false}};
  // Registering works without a store; its absence shows only when the command runs.
  RegisterPrefsCommands(engine);
  ConsoleResult r = engine.GetConsole().Execute("pref get money");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, "no preference store in this run");
}

}  // namespace
}  // namespace rb
