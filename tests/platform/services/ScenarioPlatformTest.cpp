/*
 * Runs JSON scenarios against an engine whose platform services are installed with in-memory
 * prefs, and checks how the scenario's platform fields behave. A document goes through Load, which
 * either refuses it with a message or accepts it for Run, whose return value tells whether the
 * expectations held. Scene S holds one probe that copies what the services report on its first
 * frame, so a test can read afterwards what the game saw at that moment. The trace kept in memory
 * gives the second view: the outcome of each advertisement and the final snapshot of the prefs.
 */
#include "platform/ScenarioPlatform.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/app/ScenarioRunner.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "platform/AdService.h"
#include "platform/DeviceInfo.h"
#include "platform/LanguageService.h"
#include "platform/PlatformServices.h"
#include "platform/PrefsStore.h"

namespace rb {
namespace {

using nlohmann::json;

// Reads the platform at its first frame and asks for one rewarded advertisement that marks the store.
class PlatformProbe : public Behaviour {
  RB_BEHAVIOUR(PlatformProbe)

 public:
  void OnFirstFrame() override {
    Engine& engine = GetEngine();
    mobile = engine.Service<DeviceInfo>()->IsMobile();
    system = engine.Service<LanguageService>()->SystemLanguage();
    platform = engine.Service<LanguageService>()->CurrentLanguage();
    // The fallback of -1 differs from both the member's initial 0 and the scenario's 200, so a
    // store that was filled too late shows up as -1.
    money = engine.Service<PrefsStore>()->GetInt("money", -1);
    engine.Service<AdService>()->ShowInterstitial();
    // Capturing the reference binds to the engine itself rather than to this stack frame, so the
    // callback may run after the method has returned. It is what writes "paid", which makes that
    // pref the evidence that the reward was given.
    engine.Service<AdService>()->ShowRewarded([&engine] { engine.Service<PrefsStore>()->SetInt("paid", 1, true); });
  }
  bool mobile = false;
  std::string system;
  std::string platform;
  int money = 0;
};

// The engine is declared before the runner because the runner is built from it and must be
// destroyed first. The probe pointer stays null until scene S is built.
struct ScenarioFixture : ::testing::Test {
  Engine engine{EngineConfig{.logToStderr = false}};
  ScenarioRunner runner{engine};
  PlatformProbe* probe = nullptr;

  void SetUp() override {
    PlatformOptions options;
    options.inMemoryPrefs = true;
    // Answers LANG and nothing else, so the language variables of the machine running the tests
    // are not passed on.
    options.env = [](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "LANG") return "en_US.UTF-8";
      return std::nullopt;
    };
    options.assets = RB_ASSETS_DIR;
    ASSERT_TRUE(InstallPlatformServices(engine, options, Settings{}).ok);
    RegisterScenarioPlatform(runner);
    engine.Scenes().Register("S", [this](Scene& s) { probe = &s.CreateObject("Probe").AddComponent<PlatformProbe>(); });
    engine.GetTrace().KeepInMemory(true);
  }

  std::string LoadError(const json& document) {
    std::string error;
    EXPECT_FALSE(runner.Load(document, error)) << document.dump();
    return error;
  }
};

// French and German both differ from the English LANG of the fixture, so neither can come from the
// environment. A bare value, a typed object and null (meaning absent) are all tried, and 200 must
// not match "200" or a float 200. The console line then changes money to 5, which is why the probe
// still holds 200 while the snapshot has 5.
TEST_F(ScenarioFixture, SettingsApplyBeforeTheSceneAndConditionsReadTheStore) {
  json document = json::parse(R"({
    "scene": "S",
    "prefs": {"money": {"int": 200}, "ratio": {"float": 0.5}, "name": {"string": "Ann"}},
    "ads": {"interstitial": "unavailable", "rewarded": "reward"},
    "mobile": true,
    "systemLanguage": "French",
    "platformLanguage": "German",
    "steps": [
      {"frames": 2},
      {"expect": {"pref": ["paid", 1]}},
      {"expect": {"pref": ["money", 200]}},
      {"expect": {"pref": ["money", {"int": 200}]}},
      {"expect": {"pref": ["ratio", 0.5]}},
      {"expect": {"pref": ["name", "Ann"]}},
      {"expect": {"not": {"pref": ["money", "200"]}}},
      {"expect": {"not": {"pref": ["money", {"float": 200}]}}},
      {"expect": {"not": {"pref": ["money", 201]}}},
      {"expect": {"pref": ["absent", null]}},
      {"expect": {"not": {"pref": ["money", null]}}},
      {"console": "pref set money int 5"},
      {"expect": {"pref": ["money", 5]}},
      {"snapshot": "end"}
    ]})");
  std::string error;
  ASSERT_TRUE(runner.Load(document, error)) << error;
  EXPECT_EQ(runner.Run(), 0) << runner.FailureText();
  ASSERT_NE(probe, nullptr);
  EXPECT_TRUE(probe->mobile);
  EXPECT_EQ(probe->system, "French");
  EXPECT_EQ(probe->platform, "German");
  EXPECT_EQ(probe->money, 200);

  json snapshot, interstitial, rewarded;
  for (const json& r : engine.GetTrace().Records()) {
    if (r["type"] == "snapshot") snapshot = r;
    // An advertisement leaves a "requested" record as well as one with its outcome; skipping the
    // former keeps the result.
    if (r["type"] == "ad.interstitial" && r["outcome"] != "requested") interstitial = r;
    if (r["type"] == "ad.rewarded" && r["outcome"] != "requested") rewarded = r;
  }
  EXPECT_EQ(interstitial["outcome"], "unavailable");
  EXPECT_EQ(rewarded["outcome"], "reward");
  EXPECT_EQ(snapshot["prefs"], json::parse(R"({"money": {"int": 5}, "ratio": {"float": 0.5},
                                               "name": {"string": "Ann"}, "paid": {"int": 1}})"));
}

// The store holds 3 and the step expects 4: the document is valid, so Load accepts it and the
// mismatch surfaces only as Run returning 1.
TEST_F(ScenarioFixture, AFailedPrefExpectationFailsTheRun) {
  json document =
      json::parse(R"({"scene": "S", "prefs": {"money": {"int": 3}}, "steps": [{"expect": {"pref": ["money", 4]}}]})");
  std::string error;
  ASSERT_TRUE(runner.Load(document, error)) << error;
  EXPECT_EQ(runner.Run(), 1);
  EXPECT_NE(runner.FailureText().find("money"), std::string::npos) << runner.FailureText();
}

TEST_F(ScenarioFixture, BadPlatformFieldsAreRefusedBeforeTheRun) {
  struct Case {
    const char* document;
    const char* mentions;
  };
  // Each fragment must appear in the message, so the user learns which field is wrong. The number
  // 3000000000 is a whole number but exceeds 2147483647, the largest 32-bit int.
  const Case cases[] = {
      {R"({"prefs": {"money": {"int": "x"}}})", "field 'prefs': prefs \"money\""},
      {R"({"prefs": {"money": {"int": 3000000000}}})", "field 'prefs': prefs \"money\""},
      {R"({"prefs": [1]})", "field 'prefs'"},
      {R"({"ads": {"rewarded": "maybe"}})", "field 'ads': rewarded: expected"},
      {R"({"ads": {"interstitial": "reward"}})", "field 'ads': interstitial: expected"},
      {R"({"ads": {"banner": "shown"}})", "unknown advertisement kind 'banner'"},
      {R"({"ads": "fill"})", "field 'ads'"},
      {R"({"mobile": "yes"})", "field 'mobile': expected true or false"},
      {R"({"systemLanguage": ""})", "field 'systemLanguage'"},
      {R"({"platformLanguage": "Dutch"})", "field 'platformLanguage': expected one of English"},
      {R"({"steps": [{"expect": {"pref": "money"}}]})", "step 0 (expect): expect: pref: expected [\"key\", value]"},
      {R"({"steps": [{"until": {"pref": ["money", [1]]}}]})", "pref: the value should be"},
      {R"({"steps": [{"expect": {"pref": ["money", {"int": 1.5}]}}]})", "pref: the value:"},
  };
  for (const Case& c : cases) {
    std::string error = LoadError(json::parse(c.document));
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.document << " -> " << error;
  }
  // Thousands of bad values, or a huge key, give a short message: the first few and a count.
  json many = json::object();
  // Bare numbers lack the {"int": n} form and are each refused. With the long key there are 2001
  // bad entries; three are shown, leaving the 1998 counted below.
  for (int i = 0; i < 2000; ++i) many["key" + std::to_string(i)] = i;
  many[std::string(100000, 'a')] = true;  // sorts first, so it is among those shown
  std::string error = LoadError(json{{"prefs", many}});
  EXPECT_NE(error.find("and 1998 more"), std::string::npos) << error.substr(0, 300);
  EXPECT_LT(error.size(), 600u) << error.substr(0, 300);
}

}  // namespace
}  // namespace rb
