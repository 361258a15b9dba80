/*
 * Checks that labels with a key show the catalogue's text and follow a change of language. The
 * fixture registers a fake catalogue as a service, then builds labels that find it; switching the
 * language notifies them and they ask for their key again. Hidden, destroyed and overwritten
 * labels each have their own rule, and one test removes the service altogether.
 */
#include <gtest/gtest.h>

#include <map>

#include "UiTestContext.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/TextLocalizer.h"

namespace rb::test {
namespace {

class FakeCatalogue : public TextLocalizer {
 public:
  // Writes the text only after both the language and the key are found, so on false the caller
  // still has what it passed in. The key is copied into a string because these maps cannot be
  // searched with a view.
  bool Translate(std::string_view key, std::string& text) const override {
    auto lang = tables.find(language);
    if (lang == tables.end()) return false;
    auto it = lang->second.find(std::string(key));
    if (it == lang->second.end()) return false;
    text = it->second;
    return true;
  }
  void Switch(const std::string& lang) {
    // Must come before the notification: labels translate during that call and would otherwise
    // fetch the old language again.
    language = lang;
    NotifyLanguageChanged();
  }
  std::string language = "English";
  std::map<std::string, std::map<std::string, std::string>> tables = {
      {"English", {{"menu.play", "Play"}, {"menu.quit", "Quit"}, {"q.low", "Low"}}},
      {"Russian", {{"menu.play", "Играть"}, {"menu.quit", "Выход"}, {"q.low", "Низкое"}}},
  };
};

struct Localized : UiTest {
  std::shared_ptr<FakeCatalogue> catalogue = std::make_shared<FakeCatalogue>();
  void SetUp() override {
    UiTest::SetUp();
    // Provided before the scene loads, so the labels can already translate while they are being
    // created.
    engine.GetServices().Provide<TextLocalizer>(catalogue);
    Load([](Scene& s) {
      SceneObject& canvas = CreateCanvas(s, "Canvas");
      // The question mark tells the built text from the translated "Play", so a test can see which
      // of the two a label shows.
      CreateText(canvas, "PlayText", {}, "play?").SetKey("menu.play");
      TextLabel& quit = CreateText(canvas, "QuitText", {}, "quit?");
      quit.SetKey("menu.quit");
      quit.Object().SetActive(false);
      CreateText(canvas, "Unknown", {}, "as built").SetKey("menu.missing");
      CreateText(canvas, "Score", {}, "").SetKey("menu.play");
      Dropdown& d = CreateDropdown(canvas, "Quality", {}, {});
      d.SetOptions({{"Low?", "q.low"}, {"High", ""}});
    });
  }
  std::string TextOf(const std::string& name) { return Get(name).GetComponent<TextLabel>()->Text(); }
};

TEST_F(Localized, KeyedLabelsTakeTheirTextAtCreationAndOnEveryLanguageChange) {
  EXPECT_EQ(TextOf("PlayText"), "Play");
  EXPECT_EQ(TextOf("Label"), "Low") << "the dropdown's caption follows its option's key";
  catalogue->Switch("Russian");
  EXPECT_EQ(TextOf("PlayText"), "Играть") << "at once, without waiting for a frame";
  EXPECT_EQ(TextOf("Label"), "Низкое");
  EXPECT_EQ(TextOf("Unknown"), "as built") << "a key the catalogue lacks leaves the text alone";
}

TEST_F(Localized, AHiddenLabelCatchesUpWhenShown) {
  // The label was hidden while the scene was built, so it has not been translated even once.
  EXPECT_EQ(TextOf("QuitText"), "quit?");
  catalogue->Switch("Russian");
  Get("QuitText").SetActive(true);
  EXPECT_EQ(TextOf("QuitText"), "Выход");
  Get("QuitText").SetActive(false);
  catalogue->Switch("English");
  // Hidden again, it keeps the Russian text through the switch and catches up only when shown.
  EXPECT_EQ(TextOf("QuitText"), "Выход");
  Get("QuitText").SetActive(true);
  EXPECT_EQ(TextOf("QuitText"), "Quit");
}

TEST_F(Localized, TextSetByTheGameIsNeverReplacedByATranslation) {
  Get("Score").GetComponent<TextLabel>()->SetText("1500");
  catalogue->Switch("Russian");
  EXPECT_EQ(TextOf("Score"), "1500");
  // Setting a text drops the key, which is why the switch cannot turn the score into a translated
  // word.
  EXPECT_TRUE(Get("Score").GetComponent<TextLabel>()->Key().empty());
}

TEST_F(Localized, ADestroyedLabelStopsListening) {
  CurrentScene().Destroy(Get("PlayText"));
  // Runs a frame so that the destruction is carried out before the language changes.
  Frame();
  catalogue->Switch("Russian");   // would touch the freed label if it still listened
  engine.Scenes().LoadNow("UI");  // unloading the scene unhooks every label
  catalogue->Switch("English");
  EXPECT_EQ(TextOf("PlayText"), "Play");
}

TEST_F(Localized, WithoutALocalizerALabelKeepsItsOwnText) {
  engine.GetServices().Remove<TextLocalizer>();
  // Reloading builds the labels anew with no catalogue to ask; those already on screen had been
  // translated.
  engine.Scenes().LoadNow("UI");
  EXPECT_EQ(TextOf("PlayText"), "play?");
}

}  // namespace
}  // namespace rb::test
