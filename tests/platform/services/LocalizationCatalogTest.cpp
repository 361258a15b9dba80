/*
 * Writes an index and one table per language into a temporary folder, loads them into the
 * catalogue and checks the languages, translations and log messages that result. languages.json
 * gives the order and says which languages are offered; the tables map keys to texts, and English
 * fills the gaps. One test puts the catalogue behind the engine's TextLocalizer so that labels in
 * a scene follow it, and another loads the real assets. The remaining cases damage the index or a
 * table and check how much of the catalogue survives.
 */
#include "platform/LocalizationCatalog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../TempDir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/TextLabel.h"

namespace rb {
namespace {

using testing::TempDir;
using testing::WriteFile;

struct CatalogFixture : ::testing::Test {
  Log log;
  CapturingSink lines{log};
  TempDir dir;
  // Shares its log with the sink, so what a load reports can be counted; both are built from log
  // and must stay declared after it.
  LocalizationCatalog catalog{log};

  CatalogFixture() { log.SetStderrEnabled(false); }

  // Takes the entries without the surrounding brackets, so a test can pass any number of them,
  // incomplete ones included.
  void Index(const std::string& languages) {
    WriteFile(dir / "languages.json", "{\"languages\": [" + languages + "]}");
  }
  void Table(const std::string& name, const std::string& text) { WriteFile(dir / (name + ".json"), text); }
  // Leaves out warnings, so a missing translation does not count as an error. The texts are copies
  // and stay valid after lines.Clear().
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& l : lines.Lines())
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }

  // Klingon is disabled and has no table, so a successful load also shows that its file is not
  // needed. Russian lacks "only.english", which costs one warning per load. Tests that need a
  // damaged table overwrite one after calling this.
  void ThreeLanguages() {
    Index(R"({"name": "English", "file": "English.json"},
             {"name": "Russian", "file": "Russian.json"},
             {"name": "Klingon", "file": "Klingon.json", "enabled": false},
             {"name": "German", "file": "German.json"})");
    Table("English", R"({"menu.play": "Play", "menu.quit": "Quit", "only.english": "E"})");
    Table("Russian", R"({"menu.play": "Играть", "menu.quit": "Выход"})");
    Table("German", R"({"menu.play": "Spielen", "menu.quit": "Beenden", "only.english": "D"})");
  }
};

TEST_F(CatalogFixture, ListsEnabledLanguagesInOrderAndMatchesWithoutARegion) {
  ThreeLanguages();
  EXPECT_TRUE(catalog.LoadFolder(dir.Path()));
  // The order is that of the index, not the alphabet, and the disabled entry leaves no gap.
  EXPECT_EQ(catalog.AllLanguages(), (std::vector<std::string>{"English", "Russian", "German"}));
  EXPECT_EQ(catalog.CurrentLanguage(), "English");
  EXPECT_TRUE(catalog.HasLanguage("Russian"));
  // A region in brackets is ignored but case counts, unlike the names LanguageService accepts as
  // an override.
  EXPECT_TRUE(catalog.HasLanguage("Russian (Russia)"));
  EXPECT_FALSE(catalog.HasLanguage("russian"));
  EXPECT_FALSE(catalog.HasLanguage("Klingon")) << "a disabled language is not offered";
  EXPECT_FALSE(catalog.HasLanguage("Japanese"));
}

// The catalogue is the UI's localizer: keyed labels follow every language change at once.
TEST_F(CatalogFixture, ChangingTheLanguageRelocalisesEveryKeyedLabel) {
  ThreeLanguages();
  Engine engine{EngineConfig{.logToStderr = false}};
  // The service registry takes shared ownership and the messages should go to the engine's log, so
  // this test does not use the fixture's own catalogue.
  auto shared = std::make_shared<LocalizationCatalog>(engine.GetLog());
  shared->LoadFolder(dir.Path());
  // The localizer has to be in place before the scene loads, because the labels are expected to
  // show translated text as soon as LoadNow returns.
  engine.GetServices().Provide<TextLocalizer>(shared);
  TextLabel* play = nullptr;
  TextLabel* quit = nullptr;
  TextLabel* plain = nullptr;
  // The builder fills the three pointers when the scene is loaded; they point into that scene's
  // objects and are usable only while it lives.
  engine.Scenes().Register("S", [&](Scene& s) {
    play = &s.CreateObject("Play").AddComponent<TextLabel>("play?");
    play->SetKey("menu.play");
    quit = &s.CreateObject("Quit").AddComponent<TextLabel>("quit?");
    quit->SetKey("menu.quit");
    // Hidden after it got its key, so this label is inactive during the change to Russian and has
    // to catch up when it is shown.
    quit->Object().SetActive(false);
    plain = &s.CreateObject("Unknown").AddComponent<TextLabel>("as built");
    plain->SetKey("menu.none");
  });
  engine.Scenes().LoadNow("S");
  EXPECT_EQ(play->Text(), "Play");
  EXPECT_EQ(plain->Text(), "as built") << "a key no language has leaves the label alone";

  EXPECT_TRUE(shared->SetCurrentLanguage("Russian (Russia)"));
  EXPECT_EQ(shared->CurrentLanguage(), "Russian");
  EXPECT_EQ(play->Text(), "Играть") << "at once";
  // Taken after the change to Russian, so an equal value below proves that none of the three
  // refused calls counted as a change.
  std::uint64_t revision = shared->Revision();
  EXPECT_FALSE(shared->SetCurrentLanguage("Russian")) << "the current language changes nothing";
  EXPECT_FALSE(shared->SetCurrentLanguage("Japanese"));
  EXPECT_FALSE(shared->SetCurrentLanguage("Klingon")) << "nor does a disabled one";
  EXPECT_EQ(shared->Revision(), revision);
  EXPECT_EQ(shared->CurrentLanguage(), "Russian");

  quit->Object().SetActive(true);
  EXPECT_EQ(quit->Text(), "Выход") << "a label shown later takes the current language";
  EXPECT_TRUE(shared->SetCurrentLanguage("German"));
  EXPECT_EQ(play->Text(), "Spielen");
  EXPECT_EQ(quit->Text(), "Beenden");
}

TEST_F(CatalogFixture, AMissingKeyFallsBackToEnglishWithOneWarningPerKey) {
  ThreeLanguages();
  EXPECT_TRUE(catalog.LoadFolder(dir.Path()));
  // Both counts are taken before any Translate call, so the warning comes from the load, which
  // compares each table with the English keys: Russian lacks one, German none.
  EXPECT_EQ(lines.Count("Russian has no text for \"only.english\""), 1);
  EXPECT_EQ(lines.Count("German has no text"), 0);
  catalog.SetCurrentLanguage("Russian");
  EXPECT_EQ(catalog.Translate("only.english"), "E");
  EXPECT_EQ(catalog.Translate("only.english"), "E");
  EXPECT_EQ(lines.Count("only.english"), 1) << "warned at load, not at each use";

  // A key that no table has comes back as itself from this form, while the form with an output
  // text returns false and leaves the text as it was. The two lookups together log one warning.
  EXPECT_EQ(catalog.Translate("no.such.key"), "no.such.key");
  std::string text = "kept";
  EXPECT_FALSE(catalog.Translate("no.such.key", text)) << "a label keeps its own text";
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(lines.Count("no.such.key"), 1);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CatalogFixture, AMalformedTableIsAnErrorNamingTheFileAndLine) {
  ThreeLanguages();
  Table("Russian", "{\n  \"menu.play\": \"Играть\",\n  \"menu.quit\" \"Выход\"\n}\n");
  EXPECT_FALSE(catalog.LoadFolder(dir.Path()));
  std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find((dir / "Russian.json").string()), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("line 3"), std::string::npos) << errors[0];
  // The language stays, showing the English texts, and the rest of the catalogue is fine.
  EXPECT_TRUE(catalog.SetCurrentLanguage("Russian"));
  EXPECT_EQ(catalog.Translate("menu.play"), "Play");
  catalog.SetCurrentLanguage("German");
  EXPECT_EQ(catalog.Translate("menu.play"), "Spielen");
}

TEST_F(CatalogFixture, WrongShapesAreErrorsThatKeepTheRest) {
  struct Case {
    std::string russian;
    std::string mentions;
  };
  // The line numbers follow from the texts: the 5 stands on the third line of its table, while the
  // array and the stray byte are on the first.
  const Case cases[] = {
      {"{\n  \"menu.play\": \"Играть\",\n  \"menu.quit\": 5\n}", "line 3: \"menu.quit\" should be a text, not number"},
      {"[\"Играть\"]", "line 1: expected an object"},
      {"{\"menu.play\": \"\xff\"}", "Russian.json' line 1"},  // not UTF-8
  };
  for (const Case& c : cases) {
    lines.Clear();
    ThreeLanguages();
    Table("Russian", c.russian);
    EXPECT_FALSE(catalog.LoadFolder(dir.Path()));
    std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u) << c.russian;
    EXPECT_NE(errors[0].find(c.mentions), std::string::npos) << errors[0];
    // One catalogue is loaded again for each case, so a steady 3 also shows that a load replaces
    // the former list instead of adding to it.
    EXPECT_EQ(catalog.AllLanguages().size(), 3u);
  }
}

TEST_F(CatalogFixture, ABrokenIndexLeavesAnEmptyCatalogue) {
  WriteFile(dir / "languages.json",
            "{\"languages\": [\n  {\"name\": \"English\", \"file\": \"English.json\"}\n  {\"name\": \"German\"}\n]}");
  EXPECT_FALSE(catalog.LoadFolder(dir.Path()));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("line 3"), std::string::npos) << Errors()[0];
  EXPECT_TRUE(catalog.AllLanguages().empty());
  EXPECT_EQ(catalog.CurrentLanguage(), "");
  EXPECT_EQ(catalog.Translate("menu.play"), "menu.play");

  lines.Clear();
  // This index parses, so problems count per entry: German has no file and the second English
  // repeats a name. That makes two errors, and the first English entry stays.
  Index(R"({"name": "English", "file": "English.json"}, {"name": "German"}, {"name": "English", "file": "x.json"})");
  Table("English", R"({"menu.play": "Play"})");
  EXPECT_FALSE(catalog.LoadFolder(dir.Path()));
  EXPECT_EQ(Errors().size(), 2u);
  EXPECT_EQ(catalog.AllLanguages(), std::vector<std::string>{"English"});
}

// The shipped tables: six languages in order, each with every English key, and nothing to complain about.
TEST(ShippedLocaleTest, LoadsCleanly) {
  Log log;
  log.SetStderrEnabled(false);
  CapturingSink lines(log);
  LocalizationCatalog catalog(log);
  EXPECT_TRUE(catalog.LoadFolder(std::filesystem::path(RB_ASSETS_DIR) / "locale"));
  EXPECT_EQ(catalog.AllLanguages(),
            (std::vector<std::string>{"English", "Russian", "Spanish", "French", "Turkish", "German"}));
  // Any line fails the test, warnings included, so one key missing from one shipped table is
  // enough; the text printed tells which.
  for (const auto& line : lines.Lines()) ADD_FAILURE() << line.text;
  EXPECT_EQ(catalog.Translate("game.title"), "Ragbrawl");
  catalog.SetCurrentLanguage("Russian");
  EXPECT_EQ(catalog.Translate("language.name"), "Русский");
}

TEST_F(CatalogFixture, AHostileIndexOrTableCostsTheTranslationsNeverTheGame) {
  // Deep nesting in the index or a table, and tables outside the locale folder.
  WriteFile(dir / "languages.json", std::string(200000, '[') + std::string(200000, ']'));
  EXPECT_FALSE(catalog.LoadFolder(dir.Path()));
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_NE(Errors()[0].find("nested deeper than 64"), std::string::npos) << Errors()[0];
  // The input is 400000 characters long, so the limit shows that it is not quoted into the log.
  EXPECT_LT(Errors()[0].size(), 400u);

  lines.Clear();
  // The file exists, is a valid table and lies one level above the locale folder, so only its
  // place can be the reason for turning Russian down.
  WriteFile(dir / "secret.json", R"({"menu.play": "leaked"})");
  std::filesystem::create_directories(dir / "locale");
  WriteFile(dir / "locale" / "languages.json", R"({"languages": [{"name": "English", "file": "English.json"},
      {"name": "Russian", "file": "../secret.json"}, {"name": "German", "file": "/etc/hostname"},
      {"name": "French", "file": "French.json"}]})");
  WriteFile(dir / "locale" / "English.json", R"({"menu.play": "Play"})");
  WriteFile(dir / "locale" / "French.json", std::string(1000, '{'));
  EXPECT_FALSE(catalog.LoadFolder(dir / "locale"));
  // One entry climbs out with ".." and the other is an absolute path. Both languages are dropped,
  // whereas a language whose table is merely malformed stays and shows English.
  EXPECT_EQ(lines.Count("has a \"file\" outside the locale folder"), 2);
  EXPECT_FALSE(catalog.HasLanguage("Russian"));
  EXPECT_FALSE(catalog.HasLanguage("German"));
  EXPECT_EQ(lines.Count("French.json' line 1: nested deeper than 64"), 1);
  EXPECT_TRUE(catalog.HasLanguage("English"));
}

}  // namespace
}  // namespace rb
