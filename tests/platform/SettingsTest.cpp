/*
 * Checks how settings are read from JSON, validated, changed and written back. Input is either
 * text handed to Settings::Parse or a file in a fresh temporary folder handed to Settings::Load,
 * and the evidence is the resulting values plus the captured log lines. A bad entry costs only
 * that entry, while a file that cannot be read or holds no JSON object yields the defaults. The
 * store tests wrap a Settings in a SettingsStore, change it through Set and load the file again to
 * see what reached the disk. Tests that try several inputs clear the captured lines in between,
 * because the log is shared within a test.
 */
#include "platform/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempDir.h"
#include "engine/core/Log.h"
#include "platform/SettingsStore.h"

namespace rb {
namespace {

using rb::testing::TempDir;

// GoogleTest builds a new fixture for each test, so captured lines do not carry over from one test
// to another. The sink is constructed from log, so log has to stay declared before it.
class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() { log.SetStderrEnabled(false); }

  // The path is only a label for the messages here, since the text is passed in directly; no file
  // has to exist under it.
  Settings Parse(std::string_view text) { return Settings::Parse(log, text, "/cfg/settings.json"); }

  Log log;
  CapturingSink captured{log};
};

// Compares with a default-built Settings instead of literals, so a changed default needs no edit
// here. The checks are EXPECT, so one call reports all the fields that differ.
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
  // ExpectDefaults would follow a changed default without complaint; these literals pin the values
  // themselves.
  EXPECT_EQ(s.ads, "fill");
  EXPECT_EQ(s.quality, -1);
  EXPECT_TRUE(s.cameraShake);
  EXPECT_EQ(s.interstitialCooldown, 90.0);
  EXPECT_TRUE(captured.Lines().empty());
}

// The values are picked to differ from the defaults, such as quality 2 against -1 and cooldown 0
// against 90. A key that was skipped would therefore show up as its default.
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
  // An empty log also proves that each key in the text was recognised, because an unknown one
  // would have been warned about.
  EXPECT_TRUE(captured.Lines().empty());
}

// Each row holds exactly one bad entry and must give exactly one warning, with the compared fields
// left at their defaults.
TEST_F(SettingsTest, BadValueFallsBackToItsDefaultAndNamesTheKey) {
  struct Case {
    const char* text;
    // A fragment to look for in the logged line, not the whole line, so a row can spell out just
    // the part it is about.
    const char* message;
  };
  // Some numbers are chosen to catch a careless conversion. 4294967296 is 2^32 and would become 0,
  // a valid quality level, if it were cut to 32 bits before the range check. Likewise 60.5 would
  // pass as the allowed cap 60, and 1.5 as level 1, if the fraction were dropped first.
  const Case cases[] = {
      {R"({"touch": "yes"})", "\"touch\" should be true or false, not \"yes\"; using the default false"},
      {R"({"cameraShake": 0})", "\"cameraShake\" should be true or false, not 0"},
      {R"({"ads": true})", "\"ads\" should be one of fill, fail, close, instant, not true"},
      {R"({"ads": "sometimes"})", "\"ads\" should be one of fill, fail, close, instant, not \"sometimes\""},
      {R"({"language": ["Russian"]})", "\"language\" should be a string, not [\"Russian\"]"},
      {R"({"quality": "High"})", "\"quality\" should be a quality level from 0 (or -1 for automatic), not \"High\""},
      {R"({"quality": 1.5})", "\"quality\" should be a quality level"},
      {R"({"quality": -2})", "not -2; using the default -1"},
      {R"({"quality": 4294967296})", "not 4294967296"},
      {R"({"projectUrl": null})", "\"projectUrl\" should be a string, not null"},
      {R"({"analytics": "p-1"})", "\"analytics\" should be an object, not \"p-1\""},
      {R"({"analytics": {"apiKey": 5}})", "\"analytics\" should be an object of strings (\"apiKey\" is number)"},
      // The player's options: each out of its range or of the wrong type.
      {R"({"masterVolume": 1.5})", "\"masterVolume\" should be a number from 0 to 1, not 1.5; using the default 1"},
      {R"({"musicVolume": -0.1})", "\"musicVolume\" should be a number from 0 to 1, not -0.1; using the default 0.6"},
      {R"({"effectsVolume": "loud"})", "\"effectsVolume\" should be a number from 0 to 1"},
      {R"({"invertY": "yes"})", "\"invertY\" should be true or false"},
      {R"({"padDeadZone": 0.95})", "\"padDeadZone\" should be a number from 0 to 0.9, not 0.95"},
      {R"({"fullscreen": 1})", "\"fullscreen\" should be true or false, not 1"},
      {R"({"windowSize": "1280*720"})", "\"windowSize\" should be a size such as \"1280x720\""},
      {R"({"windowSize": "100x100"})", "not \"100x100\"; using the default \"1280x720\""},
      {R"({"windowSize": [1280, 720]})", "\"windowSize\" should be a size"},
      {R"({"vsync": null})", "\"vsync\" should be true or false, not null"},
      {R"({"fpsCap": 75})", "\"fpsCap\" should be one of 30, 60, 120, 144 or 0 for none, not 75; using the default 60"},
      {R"({"fpsCap": 60.5})", "\"fpsCap\" should be one of 30, 60, 120, 144 or 0 for none"},
      {R"({"renderScale": 0.3})",
       "\"renderScale\" should be a number from 0.5 to 1 (or 0 to follow the quality level)"},
      {R"({"fov": 49})", "\"fov\" should be a number from 50 to 100, not 49; using the default 55"},
      {R"({"fov": 101})", "not 101"},
      {R"({"uiScale": 2})", "\"uiScale\" should be a number from 0.8 to 1.5, not 2; using the default 1"},
      {R"({"colourblind": "on"})", "\"colourblind\" should be true or false"},
      {R"({"damageNumbers": 1})", "\"damageNumbers\" should be true or false"},
      {R"({"bindings": "wasd"})", "\"bindings\" should be an object of actions"},
      {R"({"interstitialCooldown": "90"})",
       "\"interstitialCooldown\" should be a number of seconds, 0 or more, not \"90\""},
      {R"({"interstitialCooldown": -1})", "\"interstitialCooldown\" should be a number of seconds, 0 or more, not -1"},
  };
  for (const auto& c : cases) {
    // Without this the count below would include the warnings of earlier rows.
    captured.Clear();
    ExpectDefaults(Parse(c.text));
    // Must be ASSERT: the lines below index the first entry, which does not exist if nothing was
    // logged.
    ASSERT_EQ(captured.Lines().size(), 1u) << c.text;
    EXPECT_EQ(captured.Lines()[0].level, LogLevel::Warning);
    EXPECT_NE(captured.Lines()[0].text.find(c.message), std::string::npos) << captured.Lines()[0].text;
    // Checked apart from the fragment, because the player needs to know which file to correct and
    // no row repeats the path.
    EXPECT_NE(captured.Lines()[0].text.find("/cfg/settings.json"), std::string::npos);
  }
}

// Both ends of a range are part of it: 0 and 1 for volumes, 0.9 for the dead zone, 100 for fov. A
// 240x240 window is accepted, while the table above has 100x100 refused.
TEST_F(SettingsTest, RangesHoldAtTheirEnds) {
  Settings s = Parse(R"({"masterVolume": 0, "musicVolume": 1, "padDeadZone": 0.9, "fov": 100, "uiScale": 0.8,
      "renderScale": 0.5, "fpsCap": 0, "windowSize": "240x240"})");
  // The streamed text is evaluated only when the check fails, so Lines()[0] is not touched while
  // the log is empty.
  EXPECT_TRUE(captured.Lines().empty()) << captured.Lines()[0].text;
  EXPECT_EQ(s.masterVolume, 0.0f);
  EXPECT_EQ(s.musicVolume, 1.0f);
  // 0.9 and 0.8 have no exact binary form, so these two comparisons allow a few units of rounding;
  // 0, 0.5, 1 and 100 are exact and use EXPECT_EQ.
  EXPECT_FLOAT_EQ(s.padDeadZone, 0.9f);
  EXPECT_EQ(s.fov, 100.0f);
  EXPECT_FLOAT_EQ(s.uiScale, 0.8f);
  EXPECT_EQ(s.renderScale, 0.5f);
  EXPECT_EQ(s.fpsCap, 0);
  EXPECT_EQ(s.windowWidth, 240);
  EXPECT_EQ(s.windowHeight, 240);
}

// The number 1 is not accepted as true, so touch falls back to false, yet the valid ads value in
// the same object is still applied.
TEST_F(SettingsTest, AGoodEntryBesideABadOneStillCounts) {
  Settings s = Parse(R"({"touch": 1, "ads": "instant"})");
  EXPECT_FALSE(s.touch);
  EXPECT_EQ(s.ads, "instant");
}

// Keys are case-sensitive: "Touch": false is an unknown key and does not undo "touch": true. A
// nested unknown key is reported with its dotted path.
TEST_F(SettingsTest, UnknownKeysAreWarnedAboutAndKept) {
  Settings s = Parse(R"({"touch": true, "volume": 3, "Touch": false, "analytics": {"secret": "x"}})");
  EXPECT_TRUE(s.touch);
  EXPECT_EQ(captured.Lines().size(), 3u);
  EXPECT_TRUE(captured.Contains("Settings file '/cfg/settings.json': unknown key \"volume\" kept as it is"));
  EXPECT_TRUE(captured.Contains("unknown key \"Touch\""));
  EXPECT_TRUE(captured.Contains("unknown key \"analytics.secret\""));
  // Unknown entries must come out again on writing, at their old place in the tree, or saving
  // would delete them from the player's file.
  nlohmann::json written = s.ToJson();
  EXPECT_EQ(written["volume"], 3);
  EXPECT_EQ(written["Touch"], false);
  EXPECT_EQ(written["analytics"]["secret"], "x");
  EXPECT_EQ(written["touch"], true);
}

TEST_F(SettingsTest, SetChecksAsTheFileDoesAndChangesNothingOnABadValue) {
  Settings s;
  std::string error;
  EXPECT_TRUE(s.Set("musicVolume", 0.25, error));
  // 0.25 is exact in binary, so the float can be compared with plain equality.
  EXPECT_EQ(s.musicVolume, 0.25f);
  EXPECT_TRUE(s.Set("windowSize", "1600x900", error));
  EXPECT_EQ(s.Text("windowSize"), "1600x900");
  EXPECT_FALSE(s.Set("musicVolume", 2, error));
  // The same wording as for a file but without the "using the default" ending, since a refused Set
  // keeps the current value, here 0.25.
  EXPECT_EQ(error, "\"musicVolume\" should be a number from 0 to 1, not 2");
  EXPECT_EQ(s.musicVolume, 0.25f);
  // Set is stricter than the file here: an unknown key is refused instead of kept.
  EXPECT_FALSE(s.Set("volume", 1, error));
  EXPECT_EQ(error, "unknown setting \"volume\"");
  // The console's words: numbers and true/false as such, the rest as text.
  EXPECT_EQ(ParseSettingText("0.5"), nlohmann::json(0.5));
  EXPECT_EQ(ParseSettingText("true"), nlohmann::json(true));
  // Begins like a number but is not one as a whole, so it has to stay text and not turn into 1280.
  EXPECT_EQ(ParseSettingText("1280x720"), nlohmann::json("1280x720"));
  // The field is a float, and 0.6f widened to double is about 0.60000002384; Text must still give
  // the short form.
  EXPECT_EQ(Settings().Text("musicVolume"), "0.6");
  EXPECT_EQ(Settings().Text("invertY"), "false");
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
  // Valid JSON of the wrong kind: the root has to be an object, so an array is rejected as a
  // whole.
  ExpectDefaults(Parse("[true]"));
  EXPECT_TRUE(captured.Contains("should hold a JSON object, not array"));

  captured.Clear();
  // The folder itself is passed as the file, which gives a path that exists but cannot be read as
  // text.
  ExpectDefaults(Settings::Load(log, dir.Path()));
  EXPECT_TRUE(captured.Contains("could not be read"));
}

TEST_F(SettingsTest, ChangesRoundTripThroughTheFileAndKeepWhatThisBuildDoesNotKnow) {
  TempDir dir;
  auto file = dir / "cfg" / "ragbrawl" / "settings.json";  // the folders do not exist yet
  // WriteFile opens a plain ofstream, which does not create folders and would fail without a word.
  std::filesystem::create_directories(file.parent_path());
  rb::testing::WriteFile(file, R"({"fromANewerBuild": {"x": [1, 2]}, "language": "German"})");
  captured.Clear();
  {
    // The store lives only in this block, so the values checked after it come from the disk and
    // not from the store's memory.
    SettingsStore store(log, file, Settings::Load(log, file));
    std::vector<std::string> heard;
    store.AddListener([&](std::string_view key) { heard.emplace_back(key); });
    std::string error;
    // All values are valid, and those with a default shown in these tests differ from it, so a
    // change that was lost cannot pass as saved. The nested braces of the last entry build the
    // object {"Attack": {"keyboard": "J"}}.
    const std::pair<const char*, nlohmann::json> changes[] = {{"masterVolume", 0.5},
                                                              {"musicVolume", 0.2},
                                                              {"effectsVolume", 0.9},
                                                              {"invertX", true},
                                                              {"invertY", true},
                                                              {"padDeadZone", 0.3},
                                                              {"fullscreen", true},
                                                              {"windowSize", "1600x900"},
                                                              {"vsync", false},
                                                              {"fpsCap", 144},
                                                              {"quality", 3},
                                                              {"renderScale", 0.75},
                                                              {"fov", 90},
                                                              {"cameraShake", false},
                                                              {"damageNumbers", true},
                                                              {"uiScale", 1.25},
                                                              {"colourblind", true},
                                                              {"bindings", {{"Attack", {{"keyboard", "J"}}}}}};
    // Stops at the first refusal, because the counts below assume that each change went through.
    for (const auto& [key, value] : changes) ASSERT_TRUE(store.Set(key, value, error)) << key << ": " << error;
    EXPECT_EQ(heard.size(), std::size(changes));
    // Each accepted Set writes the file at once: 18 changes, 18 writes, and likewise 18 calls to
    // the listener.
    EXPECT_EQ(store.WriteCount(), static_cast<int>(std::size(changes)));
    // A write goes through a temporary file beside the real one, and none may remain once it is
    // done.
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
      EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
  Settings back = Settings::Load(log, file);
  EXPECT_TRUE(captured.Contains("unknown key \"fromANewerBuild\" kept as it is"));
  EXPECT_EQ(back.masterVolume, 0.5f);
  // Exact equality is intended: 0.2 written as text has to parse back to the very same float.
  EXPECT_EQ(back.musicVolume, 0.2f);
  EXPECT_EQ(back.effectsVolume, 0.9f);
  EXPECT_TRUE(back.invertX && back.invertY && back.fullscreen && back.damageNumbers && back.colourblind);
  EXPECT_FALSE(back.vsync || back.cameraShake);
  EXPECT_EQ(back.padDeadZone, 0.3f);
  EXPECT_EQ(back.windowWidth, 1600);
  EXPECT_EQ(back.windowHeight, 900);
  EXPECT_EQ(back.fpsCap, 144);
  EXPECT_EQ(back.quality, 3);
  EXPECT_EQ(back.renderScale, 0.75f);
  EXPECT_EQ(back.fov, 90.0f);
  EXPECT_EQ(back.uiScale, 1.25f);
  EXPECT_EQ(back.bindings["Attack"]["keyboard"], "J");
  // Never passed to Set, so it shows that rewriting the file keeps known entries nobody changed.
  EXPECT_EQ(back.language, "German");
  EXPECT_EQ(back.document["fromANewerBuild"]["x"][1], 2);
  // Floats are written as the player chose them, not as 0.20000000298.
  std::string text = rb::testing::ReadFile(file);
  // The comma in the pattern matters: it rules out further digits after 0.2.
  EXPECT_NE(text.find("\"musicVolume\": 0.2,"), std::string::npos) << text;
}

TEST_F(SettingsTest, AFlagWinsForItsRunOnlyAndAPlayersChangeEndsIt) {
  TempDir dir;
  auto file = dir / "settings.json";
  // Built from text, so nothing is on disk until the first Set below writes the file.
  SettingsStore store(log, file, Parse(R"({"fullscreen": false, "quality": 1})"));
  store.OverrideForRun("fullscreen", true, "--fullscreen");
  // "High" is checked by the same rule as a file entry and refused, and the warning names the flag
  // instead of the file.
  store.OverrideForRun("quality", "High", "--quality");  // not a value the file could hold
  EXPECT_TRUE(store.Current().fullscreen);
  EXPECT_FALSE(store.Saved().fullscreen);
  EXPECT_TRUE(captured.Contains("--quality: \"quality\" should be"));
  std::string error;
  // Changing another key writes the whole file, which is the moment an override could leak into
  // it; the saved fullscreen must still be false.
  ASSERT_TRUE(store.Set("fov", 70, error));
  Settings back = Settings::Load(log, file);
  EXPECT_FALSE(back.fullscreen) << "the flag is not written";
  EXPECT_EQ(back.fov, 70.0f);
  // False is already the saved value, but the run was showing true, so Set must end the override
  // even when the saved value stays the same.
  ASSERT_TRUE(store.Set("fullscreen", false, error));
  EXPECT_FALSE(store.Current().fullscreen);
  EXPECT_FALSE(store.Overridden("fullscreen"));
}

TEST_F(SettingsTest, AFailedWriteLeavesTheOldFileAndIsReported) {
  TempDir dir;
  rb::testing::WriteFile(dir / "settings.json", R"({"fov": 60})");
  SettingsStore store(log, dir / "settings.json", Settings::Load(log, dir / "settings.json"));
  std::string error;
  {
    // The limit is lifted when this goes out of scope at the end of the block, so the later Set
    // can write again.
    rb::testing::WritesFail full;  // the write fails before anything is renamed
    // True means that the value was accepted; the failed write is reported through the log, not
    // through the result.
    EXPECT_TRUE(store.Set("fov", 80, error)) << "the change holds for the run";
  }
  EXPECT_EQ(store.Current().fov, 80.0f);
  EXPECT_TRUE(captured.Contains("could not be written")) << captured.Lines().size() << " lines logged";
  // The file still holds the 60 from the start while the store already says 80.
  EXPECT_EQ(Settings::Load(log, dir / "settings.json").fov, 60.0f);
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename(), "settings.json") << "a temp file was left behind";
  ASSERT_TRUE(store.Set("fov", 85, error));
  EXPECT_EQ(Settings::Load(log, dir / "settings.json").fov, 85.0f) << "the next change catches the disk up";
}

// Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never reaches
// an end, so a loader without a check on the file type would hang here instead of failing.
TEST_F(SettingsTest, AFifoADeviceLinkOrADeepFileIsIgnoredWithoutWaiting) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo.json").c_str(), 0600), 0);  // nobody ever writes to it
  std::filesystem::create_symlink("/dev/zero", dir / "zero.json");
  // 200000 nested arrays are well-formed JSON, but could exhaust the stack of code that recurses
  // per level; the loader stops at a depth of 64.
  rb::testing::WriteFile(dir / "deep.json", std::string(200000, '[') + std::string(200000, ']'));
  for (const char* name : {"fifo.json", "zero.json", "deep.json"}) {
    SCOPED_TRACE(name);
    captured.Clear();
    ExpectDefaults(Settings::Load(log, dir / name));
    ASSERT_EQ(captured.Lines().size(), 1u);
    EXPECT_EQ(captured.Lines()[0].level, LogLevel::Error);
    EXPECT_TRUE(captured.Contains((dir / name).string()));
    // The deep file is an ordinary file and fails on its content, while the other two are refused
    // for what they are.
    EXPECT_TRUE(captured.Contains(std::string(name) == "deep.json" ? "nested deeper than 64" : "not a regular file"))
        << captured.Lines()[0].text;
  }
}

TEST_F(SettingsTest, DefaultPathIsInTheConfigFolder) {
  // The lookup is passed in, so the test does not depend on the real environment. The return type
  // is spelled out because the two returns have different types.
  auto env = [](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "XDG_CONFIG_HOME") return "/xdg";
    return std::nullopt;
  };
  EXPECT_EQ(Settings::DefaultPath(env), "/xdg/ragbrawl/settings.json");
}

}  // namespace
}  // namespace rb
