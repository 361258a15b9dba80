/*
 * Checks how a console line becomes a command call: the line is split into arguments, these are
 * checked against the declared parameters, and the handler runs when they fit. The first test
 * registers its own command on a bare console and compares the answers with a table. The second
 * sends built-in commands to an engine and looks for their effect there, running a frame first
 * where the effect is not immediate.
 */
#include <gtest/gtest.h>

#include "engine/core/Console.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace rb {
namespace {

TEST(ConsoleTest, TypedArgumentsAreCheckedBeforeTheHandlerRuns) {
  Console console;
  std::string got;
  console.Register("damage", {{"TARGET"}, {"AMOUNT", ArgKind::Float}}, "hurts", [&](const ConsoleArgs& a) {
    got = a.Str(0) + "=" + std::to_string(a.Float(1));
    return ConsoleResult{true, ""};
  });
  struct Case {
    const char* line;
    bool ok;
    const char* answer;
  };
  const Case cases[] = {
      {"damage Ai 5", true, ""},
      {"damage \"Enemy 2\" 1.5", true, ""},
      {"damage Ai", false, "missing AMOUNT"},
      {"damage Ai lots", false, "AMOUNT must be a number, not 'lots'"},
      {"damage Ai 5 6", false, "too many arguments"},
      {"heal Ai", false, "unknown command 'heal'"},
      {"   ", false, "empty command"},
  };
  for (const Case& c : cases) {
    ConsoleResult r = console.Execute(c.line);
    EXPECT_EQ(r.ok, c.ok) << c.line;
    // An empty expected answer is found in every text, so the accepted rows check no more than the
    // ok flag.
    EXPECT_NE(r.text.find(c.answer), std::string::npos) << c.line << " -> " << r.text;
  }
  console.Execute("damage \"Enemy 2\" 1.5");
  EXPECT_EQ(got, "Enemy 2=1.500000");
}

TEST(ConsoleTest, BuiltInsLoadScenesWithSpacesInTheirNamesAndSetTheTimeScale) {
  EngineConfig c;
  c.logToStderr = false;
  Engine engine(c);
  engine.Scenes().Register("Game 2", [](Scene&) {});
  // The scene name needs no quotes despite its space, and the switch shows after the next frame.
  EXPECT_TRUE(engine.GetConsole().Execute("scene Game 2").ok);
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(engine.CurrentScene()->Name(), "Game 2");
  EXPECT_FALSE(engine.GetConsole().Execute("scene Game 9").ok);
  EXPECT_TRUE(engine.GetConsole().Execute("timescale 0.5").ok);
  EXPECT_FLOAT_EQ(engine.GetTime().TimeScale(), 0.5f);
  EXPECT_FALSE(engine.GetConsole().Execute("timescale -1").ok);
  EXPECT_FALSE(engine.GetConsole().Execute("timescale nan").ok);
  // Both refused values leave the earlier 0.5 in place.
  EXPECT_FLOAT_EQ(engine.GetTime().TimeScale(), 0.5f);
  ConsoleResult help = engine.GetConsole().Execute("help");
  for (const char* cmd : {"help", "scene NAME", "timescale X", "dump", "quit"})
    EXPECT_NE(help.text.find(cmd), std::string::npos) << cmd;
  EXPECT_TRUE(engine.GetConsole().Execute("quit").ok);
  EXPECT_TRUE(engine.QuitRequested());
}

}  // namespace
}  // namespace rb
