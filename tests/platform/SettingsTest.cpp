#include "platform/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempDir.h"
#include "engine/core/Log.h"

namespace rb {
namespace {

using rb::testing::TempDir;

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() { log.SetStderrEnabled(false); }

  Settings Parse(std::string_view text) { return Settings::Parse(log, text, "/cfg/settings.json"); }

  Log log;
  CapturingSink captured{log};
};

void ExpectDefaults(const Settings& s) {
  Settings defaults;
  EXPECT_EQ(s.touch, defaults.touch);
  EXPECT_EQ(s.ads, defaults.ads);
  EXPECT_EQ(s.language, defaults.language);
  EXPECT_EQ(s.analytics.projectId, defaults.analytics.projectId);
  EXPECT_EQ(s.analytics.apiKey, defaults.analytics.apiKey);
  EXPECT_EQ(s.quality, defaults.quality);
  EXPECT_EQ(s.projectUrl, defaults.projectUrl);
  EXPECT_EQ(s.cameraShake, defaults.cameraShake);
  EXPECT_EQ(s.interstitialCooldown, defaults.interstitialCooldown);
}

TEST_F(SettingsTest, MissingFileGivesDefaultsSilently) {
  TempDir dir;
  Settings s = Settings::Load(log, dir / "settings.json");
  ExpectDefaults(s);
  EXPECT_EQ(s.ads, "fill");
  EXPECT_EQ(s.quality, -1);
  EXPECT_TRUE(s.cameraShake);
  EXPECT_EQ(s.interstitialCooldown, 90.0);
  EXPECT_TRUE(captured.Lines().empty());
}

TEST_F(SettingsTest, EveryFieldIsRead) {
  TempDir dir;
  rb::testing::WriteFile(dir / "settings.json", R"({
      "touch": true, "ads": "close", "language": "Russian", "quality": 2,
      "projectUrl": "https://example.org/ragbrawl", "cameraShake": false, "interstitialCooldown": 0,
      "analytics": {"projectId": "p-1", "environmentId": "prod", "apiKey": "k-2"}})");
  Settings s = Settings::Load(log, dir / "settings.json");
  EXPECT_TRUE(s.touch);
  EXPECT_EQ(s.ads, "close");
  EXPECT_EQ(s.language, "Russian");
  EXPECT_EQ(s.quality, 2);
  EXPECT_EQ(s.projectUrl, "https://example.org/ragbrawl");
  EXPECT_FALSE(s.cameraShake);
  EXPECT_EQ(s.interstitialCooldown, 0.0);
  EXPECT_EQ(s.analytics.projectId, "p-1");
  EXPECT_EQ(s.analytics.environmentId, "prod");
  EXPECT_EQ(s.analytics.apiKey, "k-2");
  EXPECT_TRUE(captured.Lines().empty());
}

TEST_F(SettingsTest, BadValueFallsBackToItsDefaultAndNamesTheKey) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {R"({"touch": "yes"})", "\"touch\" should be true or false, not string"},
      {R"({"cameraShake": 0})", "\"cameraShake\" should be true or false, not number"},
      {R"({"ads": true})", "\"ads\" should be a string, not boolean"},
      {R"({"ads": "sometimes"})", "\"ads\" is \"sometimes\", expected one of fill, fail, close, instant"},
      {R"({"language": ["Russian"]})", "\"language\" should be a string, not array"},
      {R"({"quality": "High"})", "\"quality\" should be a whole number, not string"},
      {R"({"quality": 1.5})", "\"quality\" should be a whole number, not number"},
      {R"({"quality": -2})", "\"quality\" is -2"},
      {R"({"quality": 4294967296})", "\"quality\" is 4294967296"},
      {R"({"projectUrl": null})", "\"projectUrl\" should be a string, not null"},
      {R"({"interstitialCooldown": "90"})", "\"interstitialCooldown\" should be a number of seconds, not string"},
      {R"({"interstitialCooldown": -1})", "\"interstitialCooldown\" is -1, expected 0 or more seconds"},
      {R"({"analytics": "p-1"})", "\"analytics\" should be an object, not string"},
      {R"({"analytics": {"apiKey": 5}})", "\"analytics.apiKey\" should be a string, not number"},
  };
  for (const auto& c : cases) {
    captured.Clear();
    ExpectDefaults(Parse(c.text));
    ASSERT_EQ(captured.Lines().size(), 1u) << c.text;
    EXPECT_EQ(captured.Lines()[0].level, LogLevel::Warning);
    EXPECT_NE(captured.Lines()[0].text.find(c.message), std::string::npos) << captured.Lines()[0].text;
    EXPECT_NE(captured.Lines()[0].text.find("/cfg/settings.json"), std::string::npos);
  }
}

TEST_F(SettingsTest, AGoodEntryBesideABadOneStillCounts) {
  Settings s = Parse(R"({"touch": 1, "ads": "instant"})");
  EXPECT_FALSE(s.touch);
  EXPECT_EQ(s.ads, "instant");
}

TEST_F(SettingsTest, UnknownKeysAreWarnedAboutOneByOne) {
  Settings s = Parse(R"({"touch": true, "volume": 3, "Touch": false, "analytics": {"secret": "x"}})");
  EXPECT_TRUE(s.touch);
  EXPECT_EQ(captured.Lines().size(), 3u);
  EXPECT_TRUE(captured.Contains("Settings file '/cfg/settings.json': unknown key \"volume\" ignored"));
  EXPECT_TRUE(captured.Contains("unknown key \"Touch\""));
  EXPECT_TRUE(captured.Contains("unknown key \"analytics.secret\""));
}

TEST_F(SettingsTest, MalformedFileIsAnErrorWithItsPosition) {
  TempDir dir;
  rb::testing::WriteFile(dir / "settings.json", "{\n  \"touch\": true,\n  \"ads\" \"fail\"\n}\n");
  ExpectDefaults(Settings::Load(log, dir / "settings.json"));
  ASSERT_EQ(captured.Lines().size(), 1u);
  EXPECT_EQ(captured.Lines()[0].level, LogLevel::Error);
  EXPECT_TRUE(captured.Contains("Settings file '" + (dir / "settings.json").string() + "' is not valid JSON"));
  EXPECT_TRUE(captured.Contains("line 3, column")) << captured.Lines()[0].text;

  captured.Clear();
  ExpectDefaults(Parse("[true]"));
  EXPECT_TRUE(captured.Contains("should hold a JSON object, not array"));

  captured.Clear();
  ExpectDefaults(Settings::Load(log, dir.Path()));
  EXPECT_TRUE(captured.Contains("could not be read"));
}

TEST_F(SettingsTest, AFifoADeviceLinkOrADeepFileIsIgnoredWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);  // nobody ever writes to it
  std::filesystem::create_symlink("/dev/zero", dir / "zero.json");
  rb::testing::WriteFile(dir / "deep.json", std::string(200000, '[') + std::string(200000, ']'));
  for (const char* name : {"fifo.json", "zero.json", "deep.json"}) {
    SCOPED_TRACE(name);
    captured.Clear();
    ExpectDefaults(Settings::Load(log, dir / name));
    ASSERT_EQ(captured.Lines().size(), 1u);
    EXPECT_EQ(captured.Lines()[0].level, LogLevel::Error);
    EXPECT_TRUE(captured.Contains((dir / name).string()));
    EXPECT_TRUE(captured.Contains(std::string(name) == "deep.json" ? "nested deeper than 64" : "not a regular file"))
        << captured.Lines()[0].text;
  }
}

TEST_F(SettingsTest, DefaultPathIsInTheConfigFolder) {
  auto env = [](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "XDG_CONFIG_HOME") return "/xdg";
    return std::nullopt;
  };
  EXPECT_EQ(Settings::DefaultPath(env), "/xdg/ragbrawl/settings.json");
}

}  // namespace
}  // namespace rb
