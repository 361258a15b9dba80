/*
 * Checks how a JSON scenario is loaded and then played against an engine. Load validates the whole
 * document first and names the step and field at fault; Run then carries out the steps in order,
 * returns 1 at the first failure and keeps the reason in FailureText. The tests cover malformed
 * and oversized input, conditions on log lines, the trace a run leaves behind, timeouts and steps
 * the engine cannot perform.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "engine/app/ScenarioRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace rb {
namespace {

using json = nlohmann::json;

// No scene is loaded here. A scenario without a "scene" field starts in Menu, the first one
// registered, as the first expect of the ordered run below confirms.
struct Scenarios : ::testing::Test {
  Engine engine{[] {
    EngineConfig c;
    c.logToStderr = false;
    return c;
  }()};
  void SetUp() override {
    engine.Scenes().Register("Menu", [](Scene& s) { s.CreateObject("Title"); });
    engine.Scenes().Register("Game", [](Scene& s) { s.CreateObject("Arena"); });
  }
};

TEST_F(Scenarios, AMalformedFileNamesTheStepAndTheField) {
  struct Case {
    const char* doc;
    const char* error;
  };
  // Steps count from 0, so "step 1" is the second one. The message follows the nesting: a bad
  // scene inside "not" inside "expect" is reported as "expect: not: scene:".
  const Case cases[] = {
      {R"({"steps": [{"frames": 1}, {"jump": 3}]})", "step 1: unknown step 'jump'"},
      {R"({"steps": [{"frames": -1}]})", "step 0 (frames): expected a whole number"},
      {R"({"steps": [{"until": {"scene": "Game"}, "timeout": "soon"}]})", "step 0 (until): timeout:"},
      {R"({"steps": [{"expect": {"colour": "red"}}]})", "step 0 (expect): expect: unknown condition 'colour'"},
      {R"({"steps": [{"expect": {"not": {"scene": 3}}}]})",
       "step 0 (expect): expect: not: scene: expected a scene name"},
      {R"({"steps": [{"snapshot": "a", "extra": 1}]})", "step 0 (snapshot): unknown field 'extra'"},
      {R"({"scene": "Nowhere"})", "field 'scene': unknown scene 'Nowhere'"},
      {R"({"sead": 3})", "unknown field 'sead'"},
      {R"({"steps": [{"key": 5}]})", "step 0 (key): expected a key name"},
  };
  for (const Case& c : cases) {
    ScenarioRunner runner(engine);
    std::string error;
    EXPECT_FALSE(runner.Load(json::parse(c.doc), error)) << c.doc;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.doc << " -> " << error;
  }
}

TEST_F(Scenarios, AHostileFileIsRefusedWithAShortMessage) {
  const std::string dir = ::testing::TempDir();
  const std::string deep = dir + "rb-deep-scenario.json";
  const std::string wide = dir + "rb-wide-scenario.json";
  // The temporary stream closes at the end of the statement, so the file is complete before
  // LoadFile opens it.
  std::ofstream(deep) << "{\"steps\": " << std::string(200000, '[') << std::string(200000, ']') << "}";
  // A huge bad condition: the message quotes only its start.
  std::ofstream(wide) << "{\"steps\": [{\"expect\": " << json(std::vector<int>(100000, 7)).dump() << "}]}";
  ScenarioRunner runner(engine);
  std::string error;
  EXPECT_FALSE(runner.LoadFile(deep, error));
  EXPECT_NE(error.find("nested deeper than 64"), std::string::npos) << error;
  EXPECT_FALSE(runner.LoadFile(wide, error));
  EXPECT_NE(error.find("a condition is an object with one key, got [7,7,"), std::string::npos) << error.substr(0, 300);
  EXPECT_LT(error.size(), 400u);
  // A name the file makes up (a field, a step, a condition, a scene) is quoted short and on one line.
  const std::string huge(100000, 'x');
  // In these braces a list made up of name and value pairs becomes an object and any other list an
  // array, hence the extra pair around each step. The last document has a valid step with a second
  // field whose name holds a newline and an escape character.
  for (const json& doc : {json{{huge, 1}}, json{{"steps", {{{huge, 1}}}}}, json{{"steps", {{{"expect", {{huge, 1}}}}}}},
                          json{{"scene", huge}}, json{{"steps", {{{"frames", 1}, {"x\ny\x1b[2J", 1}}}}}}) {
    std::string refused;
    EXPECT_FALSE(runner.Load(doc, refused));
    EXPECT_LT(refused.size(), 200u) << refused.substr(0, 300);
    // Control characters copied into the message would break the line or steer the terminal that
    // shows it.
    EXPECT_EQ(refused.find_first_of("\n\x1b"), std::string::npos) << refused;
  }
  EXPECT_FALSE(runner.LoadFile(dir, error)) << "a folder";
  EXPECT_NE(error.find("cannot open the scenario"), std::string::npos) << error;
  std::remove(deep.c_str());
  std::remove(wide.c_str());
}

TEST_F(Scenarios, LogConditionsSeeEveryLineBeforeAndAfterLoadingWithoutKeepingThem) {
  ScenarioRunner runner(engine);
  std::string error;
  engine.GetLog().Warning("a start-up line before the scenario is known");
  // Load collects the texts to watch for from the conditions, including those inside "not", and
  // also looks through the lines logged earlier.
  ASSERT_TRUE(runner.Load(json::parse(R"({"steps": [{"expect": {"log": "start-up line"}},
      {"expect": {"not": {"log": "needle"}}}, {"frames": 1}, {"expect": {"log": "needle"}}]})"),
                          error));
  EXPECT_TRUE(runner.SawLog("start-up line")) << "lines from before the load still count";
  for (int i = 0; i < 10000; ++i) engine.GetLog().Info("noise");
  EXPECT_FALSE(runner.SawLog("needle"));
  engine.GetLog().Info("a needle in the haystack");
  EXPECT_TRUE(runner.SawLog("needle"));
  // "noise" was logged 10000 times, but no condition names it, so the runner has nothing to report
  // about it.
  EXPECT_FALSE(runner.SawLog("noise")) << "only what the scenario asks about is watched";
}

TEST_F(Scenarios, StepsRunInOrderAndAFailedExpectStopsTheRunWithItsCondition) {
  // Has to come before Run, as the records are read from memory afterwards.
  engine.GetTrace().KeepInMemory(true);
  ScenarioRunner runner(engine);
  std::string error;
  ASSERT_TRUE(runner.Load(json::parse(R"({"seed": 5, "steps": [
      {"expect": {"scene": "Menu"}},
      {"console": "scene Game"},
      {"until": {"active": "Arena"}, "timeout": 1},
      {"seconds": 0.5},
      {"snapshot": "in game"},
      {"expect": {"not": {"log": "never said"}}},
      {"expect": {"active": "Title"}},
      {"frames": 1}]})"),
                          error))
      << error;
  // The scene command takes effect after a frame, so the until step gives the engine time to reach
  // Arena. Step 6 then fails because Title belongs to Menu, and step 7 is not run.
  EXPECT_EQ(runner.Run(), 1);
  EXPECT_NE(runner.FailureText().find("step 6 (expect): expectation failed: {\"active\":\"Title\"}"), std::string::npos)
      << runner.FailureText();
  bool sawSnapshot = false;
  int expects = 0;
  for (auto& r : engine.GetTrace().Records()) {
    if (r["type"] == "snapshot") {
      sawSnapshot = true;
      EXPECT_EQ(r["scene"], "Game");
      EXPECT_EQ(r["objects"][0]["path"], "Arena");
    }
    if (r["type"] == "expect") ++expects;
  }
  EXPECT_TRUE(sawSnapshot);
  // Steps 0, 5 and 6 each leave a record, so the failed expect is traced as well; the until step
  // does not count as one.
  EXPECT_EQ(expects, 3);
}

TEST_F(Scenarios, AnUntilTimesOutOnRealTimeEvenWhenTheGameIsFrozen) {
  ScenarioRunner runner(engine);
  std::string error;
  // Nothing loads Game, so the condition cannot come true, and at time scale 0 a timeout counted
  // in game time would never run out.
  ASSERT_TRUE(runner.Load(json::parse(R"({"steps": [{"console": "timescale 0"},
      {"until": {"scene": "Game"}, "timeout": 0.5}]})"),
                          error));
  EXPECT_EQ(runner.Run(), 1);
  EXPECT_NE(runner.FailureText().find("timed out"), std::string::npos);
}

TEST_F(Scenarios, StepsOfModulesNotInThisBuildFailClearlyInsteadOfPassing) {
  ScenarioRunner runner(engine);
  std::string error;
  // The step is well formed, so loading accepts it; the failure comes when Run reaches it.
  ASSERT_TRUE(runner.Load(json::parse(R"({"steps": [{"click": "PlayButton"}]})"), error));
  EXPECT_EQ(runner.Run(), 1);
  EXPECT_NE(runner.FailureText().find("not available yet"), std::string::npos);
}

}  // namespace
}  // namespace rb
