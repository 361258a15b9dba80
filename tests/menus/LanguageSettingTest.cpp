/*
 * Covers how the display language is chosen at start and changed later. At load a language named
 * for this run comes first, then a stored choice the catalogue knows, then the device language,
 * and last the catalogue's first entry. One component cycles through languages or picks one and
 * stores the result; another maps the platform's current language to a catalogue name and stores
 * nothing. Catalogues are written to a temporary folder, and flags decide which components the
 * scene gets, so the tests set these up before Load.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "MenuFixture.h"
#include "engine/ui/TextLabel.h"
#include "menus/LanguageSetiing.h"
#include "menus/LocalizeSetting.h"
#include "platform/LanguageService.h"
#include "platform/LocalizationCatalog.h"

namespace rb::test {
namespace {

namespace fs = std::filesystem;

struct LanguageTest : MenuFixture {
  fs::path dir = fs::temp_directory_path() / ("rb-language-" + std::to_string(::getpid()));
  std::shared_ptr<LocalizationCatalog> catalog = std::make_shared<LocalizationCatalog>(engine.GetLog());
  std::shared_ptr<LanguageService> platform = std::make_shared<LanguageService>("English", "English");
  LanguageSetiing* setting = nullptr;
  TextLabel* label = nullptr;
  // Both flags are read when the scene is built; changing them after Load has no effect on that
  // scene.
  bool withSetting = true;
  bool withLocalize = false;

  void SetUp() override {
    MenuFixture::SetUp();
    engine.GetServices().Provide<LocalizationCatalog>(catalog);
    // The one catalogue also serves as TextLocalizer, so the label and the language components
    // share one current language.
    engine.GetServices().Provide<TextLocalizer>(catalog);
    engine.GetServices().Provide<LanguageService>(platform);
    Catalogue({"English", "Russian", "Spanish", "French", "Turkish"});
    Register("Menu", [this](Scene& s) {
      label = &s.CreateObject("Title").AddComponent<TextLabel>();
      label->SetKey("language.name");
      if (withLocalize) s.CreateObject("LocalizeSetting").AddComponent<LocalizeSetting>();
      if (withSetting) setting = &s.CreateObject("LanguageSetiing").AddComponent<LanguageSetiing>();
    });
  }
  void TearDown() override { fs::remove_all(dir); }

  // A catalogue of these languages in this order; each table names its language.
  void Catalogue(const std::vector<std::string>& names) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    nlohmann::json index{{"languages", nlohmann::json::array()}};
    for (const std::string& name : names) {
      index["languages"].push_back({{"name", name}, {"file", name + ".json"}});
      // The temporary stream closes at the end of the statement, so the table is fully written
      // before LoadFolder reads it. The index below relies on the same.
      std::ofstream(dir / (name + ".json")) << nlohmann::json{{"language.name", "in " + name}}.dump();
    }
    std::ofstream(dir / "languages.json") << index.dump();
    catalog->LoadFolder(dir);
  }
};

TEST_F(LanguageTest, AFirstStartFollowsTheDeviceAndStoresNothing) {
  platform->SetSystemLanguage("Russian");
  Load("Menu");
  EXPECT_EQ(catalog->CurrentLanguage(), "Russian");
  EXPECT_EQ(setting->CurrentIndex(), 1);
  EXPECT_EQ(label->Text(), "in Russian");
  EXPECT_FALSE(prefs->HasKey("language"));
}

TEST_F(LanguageTest, ADeviceLanguageTheCatalogueLacksGivesItsFirst) {
  platform->SetSystemLanguage("Japanese");
  // Japanese is absent, so the first entry wins. Putting Spanish first shows that the order counts
  // and that there is no fixed fallback to English.
  Catalogue({"Spanish", "English"});
  Load("Menu");
  EXPECT_EQ(catalog->CurrentLanguage(), "Spanish");
  EXPECT_EQ(setting->CurrentIndex(), 0);
}

TEST_F(LanguageTest, AStoredChoiceWinsOverTheDevice) {
  platform->SetSystemLanguage("Russian");
  prefs->SetString("language", "French", true);
  Load("Menu");
  EXPECT_EQ(catalog->CurrentLanguage(), "French");
  EXPECT_EQ(setting->CurrentIndex(), 3);
}

TEST_F(LanguageTest, ALanguageNamedForThisRunWinsOverTheStoredOneAndIsNotSaved) {
  platform->SetSystemLanguage("Turkish");
  platform->SetChosenForThisRun(true);  // --language Turkish
  // Without the flag this stored choice would win, as the test above shows.
  prefs->SetString("language", "French", true);
  Load("Menu");
  EXPECT_EQ(catalog->CurrentLanguage(), "Turkish");
  EXPECT_EQ(prefs->GetString("language", ""), "French");
}

TEST_F(LanguageTest, AStoredLanguageTheCatalogueNoLongerHasIsIgnoredAndKept) {
  platform->SetSystemLanguage("Turkish");
  prefs->SetString("language", "Klingon", true);
  Load("Menu");
  EXPECT_EQ(catalog->CurrentLanguage(), "Turkish");
  // Only the read ignores the unknown name; the fallback doesn't overwrite the stored value.
  EXPECT_EQ(prefs->GetString("language", ""), "Klingon");
}

TEST_F(LanguageTest, ARegionMatchLeavesTheIndexOutsideTheList) {
  platform->SetSystemLanguage("Russian (Russia)");
  Load("Menu");
  EXPECT_EQ(catalog->CurrentLanguage(), "Russian");
  // The catalogue accepts the region form, but the index search finds no entry with that exact
  // name.
  EXPECT_EQ(setting->CurrentIndex(), -1);
  // From -1 the next step is index 0, the first language.
  setting->SwitchLanguage();
  EXPECT_EQ(catalog->CurrentLanguage(), "English");
}

TEST_F(LanguageTest, CyclingFromTheLastReturnsToTheFirstAndStoresEachStep) {
  Catalogue({"English", "Russian", "German"});
  // German sits at index 2 of 3, so the next step wraps to 0, English.
  platform->SetSystemLanguage("German");
  Load("Menu");
  setting->SwitchLanguage();
  EXPECT_EQ(catalog->CurrentLanguage(), "English");
  EXPECT_EQ(label->Text(), "in English");
  EXPECT_EQ(prefs->GetString("language", ""), "English");
  EXPECT_TRUE(log.Contains("[LanguageSetiing] Язык переключён на: English"));
  setting->SwitchLanguage();
  EXPECT_EQ(catalog->CurrentLanguage(), "Russian");
  EXPECT_EQ(label->Text(), "in Russian");
}

TEST_F(LanguageTest, PickingByIndexStoresWithoutMovingTheCycle) {
  Load("Menu");
  setting->SetLanguageByIndex(4);
  EXPECT_EQ(catalog->CurrentLanguage(), "Turkish");
  EXPECT_EQ(prefs->GetString("language", ""), "Turkish");
  EXPECT_TRUE(log.Contains("[LanguageSetiing] Язык выбран: Turkish"));
  // The index still stands at English, so the next switch goes to 1, Russian, and not on from
  // Turkish.
  EXPECT_EQ(setting->CurrentIndex(), 0);
  setting->SwitchLanguage();
  EXPECT_EQ(catalog->CurrentLanguage(), "Russian");
}

TEST_F(LanguageTest, AnIndexOutsideTheFiveIsIgnoredSilently) {
  Load("Menu");
  // Loading may log and store; both records are emptied so that only the two calls below can fill
  // them.
  log.Clear();
  events.clear();
  setting->SetLanguageByIndex(5);
  setting->SetLanguageByIndex(-1);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(events.empty());
}

TEST_F(LanguageTest, APickedLanguageTheCatalogueLacksIsWarnedAboutAndNotStored) {
  Catalogue({"English", "Russian"});
  Load("Menu");
  // Index 2 means Spanish in the component's own list of five, even though this catalogue has only
  // two entries.
  setting->SetLanguageByIndex(2);
  EXPECT_TRUE(log.Contains("[LanguageSetiing] Язык Spanish не найден в каталоге локализации!"));
  EXPECT_EQ(catalog->CurrentLanguage(), "English");
  EXPECT_FALSE(prefs->HasKey("language"));
}

TEST_F(LanguageTest, AnEmptyCatalogueIsAnErrorAndCyclingDoesNothing) {
  Catalogue({});
  Load("Menu");
  EXPECT_TRUE(log.Contains("[LanguageSetiing] "));
  EXPECT_EQ(log.Lines().back().level, LogLevel::Error);
  events.clear();
  setting->SwitchLanguage();
  EXPECT_TRUE(events.empty());
}

TEST_F(LanguageTest, LanguageSetiingOverridesLocalizeSettingInOneScene) {
  withLocalize = true;
  // The two sources differ on purpose: LocalizeSetting would pick German from the current
  // language, while LanguageSetiing picks French from the system language.
  platform->SetCurrentLanguage("German");
  platform->SetSystemLanguage("French");
  Catalogue({"English", "German", "French"});
  Load("Menu");
  EXPECT_EQ(catalog->CurrentLanguage(), "French");
}

struct PlatformCase {
  const char* platform;
  const char* catalogue;
};

class LocalizeSettingMapping : public LanguageTest, public ::testing::WithParamInterface<PlatformCase> {};

TEST_P(LocalizeSettingMapping, MapsThePlatformLanguageToACatalogueName) {
  withSetting = false;
  withLocalize = true;
  Catalogue({"English", "Russian", "Spanish", "French", "Turkish", "German"});
  // Starts from Spanish so that a row expecting another language passes only if the component
  // changed it.
  catalog->SetCurrentLanguage("Spanish");
  platform->SetCurrentLanguage(GetParam().platform);
  Load("Menu");
  EXPECT_EQ(LocalizeSetting::CatalogueName(GetParam().platform), GetParam().catalogue);
  EXPECT_EQ(catalog->CurrentLanguage(), GetParam().catalogue);
  EXPECT_FALSE(prefs->HasKey("language"));
}

// The last three rows have no catalogue name of their own and fall back to English.
INSTANTIATE_TEST_SUITE_P(Platform, LocalizeSettingMapping,
                         ::testing::Values(PlatformCase{"Russian", "Russian"}, PlatformCase{"Turkish", "Turkish"},
                                           PlatformCase{"German", "German"}, PlatformCase{"Spanish", "Spanish"},
                                           PlatformCase{"French", "French"}, PlatformCase{"English", "English"},
                                           PlatformCase{"Ukrainian", "English"}, PlatformCase{"Italian", "English"},
                                           PlatformCase{"Chinese", "English"}));

}  // namespace
}  // namespace rb::test
