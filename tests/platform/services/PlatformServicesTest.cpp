/*
 * Checks how InstallPlatformServices turns options, settings and environment variables into the
 * services registered on an Engine. A test fills in a made-up environment and the options,
 * installs into a fresh Engine and looks at the result through engine.Service. The cases cover
 * where files land, which source wins when flag and settings disagree, what the preference store
 * writes to the trace, and what happens when the data folder's lock is held or cannot be taken.
 * The result of the install has to be checked before a service is used, since a refused start
 * leaves no preference store behind.
 */
#include "platform/PlatformServices.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../TempDir.h"
#include "engine/core/Engine.h"
#include "platform/AdService.h"
#include "platform/AnalyticsService.h"
#include "platform/AudioService.h"
#include "platform/DeviceInfo.h"
#include "platform/FileLock.h"
#include "platform/LanguageService.h"
#include "platform/LocalizationCatalog.h"
#include "platform/PrefsStore.h"
#include "platform/SimulatedAdService.h"
#include "platform/TimeScaleService.h"

namespace rb {
namespace {

using nlohmann::json;

struct PlatformFixture : ::testing::Test {
  testing::TempDir dir;
  // The lookup reads this map when it is called, so a variable set after Options() still counts if
  // it is there before the install.
  std::map<std::string, std::string> vars;

  PlatformOptions Options() {
    PlatformOptions options;
    // Points the home folder into the temporary one, so paths derived from it stay away from the
    // user's real files.
    vars["HOME"] = (dir / "home").string();
    // Answers from the map alone, so variables of the machine running the tests have no effect. It
    // captures the fixture, so the options must not outlive it.
    options.env = [this](const char* name) -> std::optional<std::string> {
      auto it = vars.find(name);
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
    options.assets = RB_ASSETS_DIR;
    return options;
  }
  static void Traced(Engine& e) { e.GetTrace().KeepInMemory(true); }
};

TEST_F(PlatformFixture, ProvidesEveryServiceFromOptionsAndSettings) {
  Engine engine{EngineConfig{.logToStderr = false}};
  Traced(engine);
  vars["LANG"] = "ru_RU.UTF-8";
  PlatformOptions options = Options();
  options.dataDir = dir / "data";
  Settings settings;
  settings.touch = true;
  settings.ads = "close";
  settings.projectUrl = "https://example.org/ragbrawl";
  ASSERT_TRUE(InstallPlatformServices(engine, options, settings).ok);

  ASSERT_NE(engine.Service<PrefsStore>(), nullptr);
  EXPECT_EQ(engine.Service<PrefsStore>()->FilePath(), dir / "data" / PrefsStore::kFileName);
  ASSERT_NE(engine.Service<FileLock>(), nullptr);
  EXPECT_TRUE(engine.Service<FileLock>()->Held());
  ASSERT_NE(engine.Service<SimulatedAdService>(), nullptr);
  // The one simulated service is registered under its own type and under the interface, and both
  // lookups must give the same object.
  EXPECT_EQ(engine.Service<AdService>(), static_cast<AdService*>(engine.Service<SimulatedAdService>()));
  EXPECT_EQ(engine.Service<SimulatedAdService>()->Policy(), AdPolicy::Close);
  ASSERT_NE(engine.Service<TimeScaleService>(), nullptr);
  ASSERT_NE(engine.Service<AudioService>(), nullptr);
  EXPECT_TRUE(engine.Service<DeviceInfo>()->IsMobile());
  // Neither the options nor the settings name a language here, so LANG decides.
  EXPECT_EQ(engine.Service<LanguageService>()->CurrentLanguage(), "Russian");
  EXPECT_EQ(engine.Service<LocalizationCatalog>()->AllLanguages().size(), 6u);
  EXPECT_EQ(engine.Service<AnalyticsService>()->QueuePath(), dir / "data" / AnalyticsService::kQueueFile)
      << "an isolated run keeps its queue beside its saves";
  EXPECT_EQ(engine.Service<Settings>()->projectUrl, "https://example.org/ragbrawl");
  EXPECT_TRUE(engine.GetConsole().Has("pref"));

  // The advertisements run as a module: a rewarded one under "close" ends within a couple of seconds.
  int failed = 0;
  engine.Service<AdService>()->ShowRewarded([] {}, [&] { ++failed; });
  engine.RunFrames(120);
  // A count of exactly 1 over all 120 frames also shows that the failure callback is not repeated.
  EXPECT_EQ(failed, 1);
}

TEST_F(PlatformFixture, TheStoresOperationsGoIntoTheTrace) {
  Engine engine{EngineConfig{.logToStderr = false}};
  Traced(engine);
  PlatformOptions options = Options();
  options.dataDir = dir / "data";
  ASSERT_TRUE(InstallPlatformServices(engine, options, Settings{}).ok);
  PrefsStore& store = *engine.Service<PrefsStore>();
  // The last argument asks for a write at once. Money is therefore traced as written, while the
  // language is not and leaves something for Save to write.
  store.SetInt("money", 5, true);
  store.SetString("language", "German", false);
  store.Save();
  store.DeleteAll();

  std::vector<json> records;
  for (const json& r : engine.GetTrace().Records()) {
    std::string type = r["type"];
    // rfind with position 0 is a test for the prefix; it keeps records from other parts of the
    // engine out of the count.
    if (type.rfind("pref.", 0) == 0) records.push_back(r);
  }
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0]["type"], "pref.set");
  EXPECT_EQ(records[0]["key"], "money");
  EXPECT_EQ(records[0]["valueType"], "int");
  EXPECT_EQ(records[0]["value"], 5);
  EXPECT_EQ(records[0]["written"], true);
  EXPECT_EQ(records[1]["written"], false);
  EXPECT_EQ(records[2]["type"], "pref.save");
  EXPECT_EQ(records[2]["written"], true);
  EXPECT_EQ(records[3]["type"], "pref.deleteAll");
}

TEST_F(PlatformFixture, TheCommandLineWinsOverTheSettingsFile) {
  struct Case {
    std::string flagAds, settingsAds;
    AdPolicy policy;
    std::string flagLanguage, settingsLanguage;
    std::string language;
    bool flagTouch, settingsTouch, mobile;
  };
  // An empty string means the source gives nothing. Row one has both, so the flag wins; in the
  // other rows the empty ads and language flags leave the choice to the settings, and with no
  // language in either, LANG gives Japanese. Touch works differently: either source being true
  // makes the device mobile, so a flag left off does not cancel the setting.
  const Case cases[] = {
      {"instant", "fail", AdPolicy::Instant, "German", "French", "German", false, false, false},
      {"", "fail", AdPolicy::Fail, "", "French", "French", true, false, true},
      {"", "fill", AdPolicy::Fill, "", "", "Japanese", false, true, true},
  };
  vars["LANG"] = "ja_JP.UTF-8";
  for (const Case& c : cases) {
    Engine engine{EngineConfig{.logToStderr = false}};
    PlatformOptions options = Options();
    // Preferences held in memory need no data folder, which is why no FileLock is registered
    // below.
    options.inMemoryPrefs = true;
    options.ads = c.flagAds;
    options.language = c.flagLanguage;
    options.touch = c.flagTouch;
    Settings settings;
    settings.ads = c.settingsAds;
    settings.language = c.settingsLanguage;
    settings.touch = c.settingsTouch;
    ASSERT_TRUE(InstallPlatformServices(engine, options, settings).ok);
    EXPECT_EQ(engine.Service<SimulatedAdService>()->Policy(), c.policy) << c.flagAds << "/" << c.settingsAds;
    EXPECT_EQ(engine.Service<LanguageService>()->CurrentLanguage(), c.language);
    EXPECT_EQ(engine.Service<DeviceInfo>()->IsMobile(), c.mobile);
    EXPECT_TRUE(engine.Service<PrefsStore>()->InMemory());
    EXPECT_EQ(engine.Service<FileLock>(), nullptr);
  }
}

TEST_F(PlatformFixture, ASecondGameOnTheSameFolderIsRefused) {
  // Stays in scope to the end of the test, so its lock is still held when the second engine tries.
  // Both live in one process, so the lock has to refuse a second taker there as well.
  Engine first{EngineConfig{.logToStderr = false}};
  PlatformOptions options = Options();
  options.dataDir = dir / "data";
  ASSERT_TRUE(InstallPlatformServices(first, options, Settings{}).ok);

  Engine second{EngineConfig{.logToStderr = false}};
  PlatformStartup startup = InstallPlatformServices(second, options, Settings{});
  EXPECT_FALSE(startup.ok);
  EXPECT_EQ(startup.exitCode, 1);
  EXPECT_NE(startup.error.find((dir / "data").string()), std::string::npos) << startup.error;
  // The refused start registers no store, so nothing in the second game can write to the folder
  // through one.
  EXPECT_EQ(second.Service<PrefsStore>(), nullptr);

  first.Service<PrefsStore>()->SetInt("money", 1, true);
  // The important flag wrote the value at once, which needs the first game's lock and store to be
  // unharmed by the refused start.
  EXPECT_FALSE(first.Service<PrefsStore>()->HasUnsavedChanges()) << "the first game plays on";
}

TEST_F(PlatformFixture, WithoutTheFolderLockTheGamePlaysButSavesNothingAndSaysSo) {
  std::filesystem::create_directories(dir / "data" / ".lock");  // a folder: no lock can be taken
  testing::WriteFile(dir / "data" / "prefs.json", R"({"format": 1, "values": {"money": {"int": 40}}})");
  const std::string before = testing::ReadFile(dir / "data" / "prefs.json");
  Engine engine{EngineConfig{.logToStderr = false}};
  CapturingSink lines{engine.GetLog()};
  PlatformOptions options = Options();
  options.dataDir = dir / "data";
  // The install still succeeds: a lock that cannot be created only makes the store read-only,
  // whereas a lock held by another game refuses the start.
  ASSERT_TRUE(InstallPlatformServices(engine, options, Settings{}).ok);
  PrefsStore& store = *engine.Service<PrefsStore>();
  EXPECT_TRUE(store.ReadOnly());
  EXPECT_EQ(store.GetInt("money", 0), 40) << "the saved progress is still played with";
  EXPECT_TRUE(lines.Contains("this session plays without saving"));
  store.SetInt("money", 90, true);
  store.Save();
  // The new amount lives in memory for this session, so reads give 90 while the file keeps its 40.
  EXPECT_EQ(store.GetInt("money", 0), 90);
  EXPECT_EQ(testing::ReadFile(dir / "data" / "prefs.json"), before);
  // Both the important SetInt and the Save run into the read-only rule, yet it is reported once.
  EXPECT_EQ(lines.Count("read-only this session (the data folder could not be locked)"), 1);
}

TEST_F(PlatformFixture, WithoutDataDirTheXdgFoldersAreUsed) {
  Engine engine{EngineConfig{.logToStderr = false}};
  // Two different folders show which variable each service follows: saves go under the data home
  // and the analytics queue under the state home. With dataDir set, as in the first test, both
  // share one folder.
  vars["XDG_DATA_HOME"] = (dir / "xdata").string();
  vars["XDG_STATE_HOME"] = (dir / "xstate").string();
  PlatformOptions options = Options();
  ASSERT_TRUE(InstallPlatformServices(engine, options, Settings{}).ok);
  EXPECT_EQ(engine.Service<PrefsStore>()->FilePath(), dir / "xdata" / "ragbrawl" / PrefsStore::kFileName);
  EXPECT_EQ(engine.Service<AnalyticsService>()->QueuePath(),
            dir / "xstate" / "ragbrawl" / AnalyticsService::kQueueFile);
}

}  // namespace
}  // namespace rb
