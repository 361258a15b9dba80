/*
 * Plays short JSON scenarios against the menu that MenuWorld builds, then looks at the objects,
 * stored preferences and focus they leave behind. Play() returns an empty string on success and
 * the failure text otherwise, so comparing it with "" prints the reason. Play() also installs the
 * services on its first call; a test that changes settings or needs a service beforehand calls
 * Install() itself, and the later call inside Play() then does nothing. The longer tests go on
 * from the loaded scene, walking its controls or collecting its texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "MenuWorld.h"
#include "content/GameSettings.h"
#include "engine/render/GlyphAtlas.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Outline.h"
#include "engine/ui/Selectable.h"
#include "menus/UrlOpener.h"

namespace rb::test {
namespace {

using nlohmann::json;

// Records what it was asked to open instead of starting a browser.
class RecordingOpener : public UrlOpener {
 public:
  // Reports success and leaves the error string alone, so the button's code sees a page that
  // opened.
  bool Open(const std::string& url, std::string&) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> opened;
};

using MenuSceneTest = MenuWorld;

TEST_F(MenuSceneTest, CarriesEveryObjectScenariosAddressByName) {
  ASSERT_EQ(Play(R"({"steps": [{"frames": 1}]})"), "");
  // Scenario steps find objects by these strings, so renaming an object in the menu breaks them
  // without an error at build time. FindAny also returns objects that are switched off, which lets
  // hidden panels and buttons be checked here.
  std::vector<std::string> names{"MoneyText",           "BonusButton",        "LoadingPanel",        "LoadingText",
                                 "StartButton",         "WeaponShop",         "NotEnoughMoneyPanel", "SkinsShop",
                                 "SoundButton",         "LanguageButton",     "GraphicsDropdown",    "LinkButton",
                                 "EraseProgressButton", "EraseConfirmButton", "QuitButton",          "LevelText"};
  for (int i = 1; i <= 4; ++i) names.push_back("LevelButton" + std::to_string(i));
  // Locks start at level 2, since level 1 is open from the beginning.
  for (int i = 2; i <= 4; ++i) {
    names.push_back("LevelLock" + std::to_string(i));
    names.push_back("UnlockButton" + std::to_string(i));
  }
  for (const char* w : {"hands", "sword", "axe", "mace", "pitchforks"}) names.push_back(std::string("Weapon_") + w);
  // Skin ids come from the menu's own defaults, so a skin added there is checked without an edit
  // here. The weapons above are spelled out and need one.
  for (const MenuSkin& skin : MenuSceneOptions::DefaultSkins()) {
    names.push_back("Skin_" + skin.id);
    names.push_back("SkinAd_" + skin.id);
  }
  for (const char* l : {"English", "Russian", "Spanish", "French", "Turkish"})
    names.push_back(std::string("Language_") + l);
  for (const std::string& name : names) EXPECT_NE(Current().FindAny(name), nullptr) << name;
}

TEST_F(MenuSceneTest, AFirstStartWritesTheShopsKeysAndShowsMoneyZeroAndLevelOne) {
  // The null for money expects no stored value although the label shows 0: a first start writes
  // the shop's keys but not the balance.
  EXPECT_EQ(Play(R"({"steps": [
    {"frames": 2},
    {"expect": {"text": ["MoneyText", "0"]}},
    {"expect": {"text": ["LevelText", "1"]}},
    {"expect": {"pref": ["purchased_weapons", "hands"]}},
    {"expect": {"pref": ["selected_weapon", "hands"]}},
    {"expect": {"pref": ["unlocked_skins", "default"]}},
    {"expect": {"pref": ["selected_skin", "default"]}},
    {"expect": {"pref": ["money", null]}},
    {"expect": {"pref": ["sound", true]}}]})"),
            "");
}

TEST_F(MenuSceneTest, ALockedLevelsButtonCannotBeReachedUnderItsLock) {
  // This scenario is meant to fail. Both the reason and the lock's name are looked for, so a
  // failure for some other cause, such as a missing button, does not pass.
  std::string failure = Play(R"({"steps": [{"frames": 1}, {"click": "LevelButton2"}]})");
  EXPECT_NE(failure.find("covered by"), std::string::npos) << failure;
  EXPECT_NE(failure.find("LevelLock2"), std::string::npos) << failure;
}

TEST_F(MenuSceneTest, AFailedLockAdvertisementUncoversTheMenu) {
  // The last click is the real check. Clicks go through the EventSystem, so a panel still lying
  // over the menu would take it and fail the scenario.
  EXPECT_EQ(Play(R"({"ads": {"rewarded": "closed"}, "steps": [
    {"frames": 1},
    {"click": "UnlockButton3"},
    {"frames": 3},
    {"expect": {"not": {"active": "AdLoadingPanel"}}},
    {"expect": {"active": "LevelLock3"}},
    {"click": "Weapon_hands"}]})"),
            "");
}

TEST_F(MenuSceneTest, ErasingTheProgressTakesTheConfirmation) {
  // The first wait of a second shows that asking alone erases nothing, and the cancel that the 900
  // survives it. After the confirmation the chosen weapon is "hands" again, as on a first start.
  EXPECT_EQ(Play(R"({"prefs": {"money": {"int": 900}, "unlock_level_2": {"int": 1}}, "steps": [
    {"frames": 1},
    {"expect": {"text": ["MoneyText", "900"]}},
    {"click": "EraseProgressButton"},
    {"seconds": 1.0},
    {"expect": {"pref": ["money", 900]}},
    {"expect": {"active": "EraseConfirmPanel"}},
    {"click": "EraseCancelButton"},
    {"expect": {"not": {"active": "EraseConfirmPanel"}}},
    {"expect": {"pref": ["money", 900]}},
    {"click": "EraseProgressButton"},
    {"click": "EraseConfirmButton"},
    {"seconds": 0.6},
    {"frames": 2},
    {"expect": {"pref": ["unlock_level_2", null]}},
    {"expect": {"text": ["MoneyText", "0"]}},
    {"expect": {"active": "LevelLock2"}},
    {"expect": {"pref": ["selected_weapon", "hands"]}}]})"),
            "");
  // The label reads 0 for a missing key as well as for a stored 0, so the store itself is asked.
  EXPECT_FALSE(Prefs().HasKey("money"));
}

TEST_F(MenuSceneTest, TheLinkButtonHidesWithoutAProjectPage) {
  ASSERT_EQ(Play(R"({"steps": [{"frames": 1}]})"), "");
  // The object is still found, so the button is switched off and not left out of the menu.
  EXPECT_FALSE(Current().FindAny("LinkButton")->ActiveSelf());
}

TEST_F(MenuSceneTest, TheLinkButtonOpensTheProjectPageFromTheSettings) {
  settings.projectUrl = "https://example.org/ragbrawl";
  // Has to come after the address is set, because Install() hands the settings to the services,
  // and before the opener is provided, because Install() sets up the services itself.
  Install();
  auto opener = std::make_shared<RecordingOpener>();
  engine.GetServices().Provide<UrlOpener>(opener);
  ASSERT_EQ(Play(R"({"steps": [{"frames": 1}, {"click": "LinkButton"}]})"), "");
  // Comparing the whole list also proves that one click opens the page once.
  EXPECT_EQ(opener->opened, std::vector<std::string>{"https://example.org/ragbrawl"});
}

TEST_F(MenuSceneTest, TheSoundButtonShowsItsIcon) {
  // Sound is on at a first start, so a single click has to lead to the "off" icon.
  ASSERT_EQ(Play(R"({"steps": [{"frames": 1}, {"click": "SoundButton"}]})"), "");
  EXPECT_EQ(Current().FindAny("SoundButton")->GetComponent<Image>()->Sprite(), "icon.sound.off");
}

// WCAG's contrast ratio of two opaque sRGB colours.
double Contrast(glm::vec4 a, glm::vec4 b) {
  // Channels are expected in the range 0 to 1. Alpha is not read, which is why the colours must be
  // opaque.
  auto luminance = [](glm::vec4 c) {
    auto f = [](double x) { return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4); };
    return 0.2126 * f(c.r) + 0.7152 * f(c.g) + 0.0722 * f(c.b);
  };
  // Taking the larger value on top makes the order of the arguments irrelevant. White on black
  // gives 1.05 / 0.05 = 21, two equal colours give 1.
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// "Owned" reads at 4.5:1 or better on its entry in either palette, and with the colour-blind palette the
// chosen weapon and skin are also marked by a rim, switched as the setting changes.
TEST_F(MenuSceneTest, OwnedIsReadableAndTheColourBlindPaletteMarksTheChoiceWithARim) {
  ASSERT_EQ(Play(R"({"steps": [{"frames": 1}]})"), "");
  // Returns the label's colour and the colour of the entry behind it, looked up anew on each call
  // so that a palette change shows.
  auto colours = [this] {
    SceneObject* entry = Current().FindAny("Weapon_sword");
    const TextLabel* owned = entry->FindChild("Owned")->GetComponent<TextLabel>();
    return std::pair(owned->Color(), entry->GetComponent<Image>()->Color());
  };
  // False both for a marker without an Outline and for one whose Outline is disabled, so the
  // normal palette may do it either way.
  auto rim = [this](const char* entry, const char* marker) {
    const Outline* outline = Current().FindAny(entry)->FindChild(marker)->GetComponent<Outline>();
    return outline && outline->Enabled();
  };
  // The normal palette comes first, so the second pass switches a menu that is already showing. No
  // frame is run after the change, so it has to take effect at once.
  for (bool colourblind : {false, true}) {
    std::string error;
    ASSERT_TRUE(ChangeSetting(engine, "colourblind", colourblind, error)) << error;
    auto [ink, paper] = colours();
    EXPECT_GE(Contrast(ink, paper), 4.5) << "colourblind " << colourblind;
    EXPECT_EQ(rim("Weapon_hands", "Equipped"), colourblind);
    EXPECT_EQ(rim("Skin_default", "Selected"), colourblind);
  }
}

// From the control that has the focus when the Options screen opens, the arrows (the pad's d-pad) reach
// every control of each section and of the key bindings, and never one outside the screen.
TEST_F(MenuSceneTest, TheArrowsReachEveryOptionAndStayOnTheOptionsScreen) {
  ASSERT_EQ(Play(R"({"steps": [{"frames": 1}, {"click": "OptionsButton"}, {"frames": 1}]})"), "");
  auto* events = Current().FindSystem<EventSystem>();
  ASSERT_NE(events, nullptr);
  // Climbs the parents from the object itself, so the root counts as inside.
  auto inside = [](const SceneObject* o, const SceneObject* root) {
    for (; o; o = o->Parent())
      if (o == root) return true;
    return false;
  };
  // Searches the controls as a graph with the four arrows as its edges, then compares what was
  // found with what the sheet holds. An ASSERT in here leaves the lambda and not the test, so the
  // later sections are still tried.
  auto check = [&](const std::string& sheet, const std::string& opener) {
    SCOPED_TRACE(sheet + " after " + opener);
    if (!opener.empty()) {
      SceneObject* button = Current().FindAny(opener);
      ASSERT_NE(button, nullptr);
      button->GetComponent<Button>()->OnSubmit();  // as Enter or the pad's A would
      engine.RunFrames(1);
    }
    SceneObject* root = Current().FindAny(sheet);
    ASSERT_NE(root, nullptr);
    std::set<Selectable*> seen;
    std::vector<Selectable*> todo;
    // Starts from the focus the screen has set. With none, nothing is visited and the sheet's
    // usable controls are reported below.
    if (Selectable* s = events->Selected()) todo.push_back(s);
    while (!todo.empty()) {
      Selectable* from = todo.back();
      todo.pop_back();
      // Arrows can lead back to a control already visited, so without this the loop would not end.
      if (!seen.insert(from).second) continue;
      EXPECT_TRUE(inside(&from->Object(), root)) << from->Object().Path() << " is outside " << sheet;
      for (glm::ivec2 d : {glm::ivec2(0, 1), glm::ivec2(0, -1), glm::ivec2(1, 0), glm::ivec2(-1, 0)}) {
        // Navigate() moves from the current selection, which the previous direction may have
        // changed.
        events->SetSelected(from);
        events->Navigate(d);
        if (Selectable* to = events->Selected(); to != from) todo.push_back(to);
      }
    }
    // The opposite check: usable controls on the sheet that the walk missed. Disabled and
    // non-navigable ones are exempt.
    for (Selectable* s : Current().FindAll<Selectable>()) {
      if (inside(&s->Object(), root) && s->IsInteractableNow() && s->Navigable()) {
        EXPECT_TRUE(seen.count(s)) << s->Object().Path() << " cannot be reached with the arrows";
      }
    }
  };
  check("OptionsPanel", "");
  for (const char* section : {"Controls", "Display", "Graphics", "Gameplay", "Accessibility"})
    check("OptionsPanel", std::string("OptionsSection") + section);
  // The loop ends on Accessibility, so Controls is opened again before the key bindings are.
  check("OptionsPanel", "OptionsSectionControls");
  check("BindingsPanel", "bindingsOption");
}

// Every keyed text of the menu and of a level's menus has a translation in each of the six tables,
// and every text without a key is one the game writes itself (a number).
TEST_F(MenuSceneTest, EveryTextIsTranslatedInAllSixLanguages) {
  std::map<std::string, json> tables;
  for (const char* language : {"English", "Russian", "Spanish", "French", "Turkish", "German"}) {
    std::ifstream in(Assets() / "locale" / (std::string(language) + ".json"));
    ASSERT_TRUE(in) << language;
    tables[language] = json::parse(in);
  }
  std::set<std::string> keys;
  auto collect = [&](Scene& scene) {
    for (SceneObject* o : scene.AllObjects(true)) {
      for (TextLabel* label : o->GetComponents<TextLabel>()) {
        if (!label->Key().empty()) {
          keys.insert(label->Key());
        } else if (!label->Text().empty()) {
          // "+50" passes as a number. "1,000" does not, as its comma is outside the listed
          // characters.
          bool number = label->Text().find_first_not_of("0123456789+-") == std::string::npos;
          EXPECT_TRUE(number) << o->Path() << " shows \"" << label->Text() << "\" without a key";
        }
      }
      for (Dropdown* dropdown : o->GetComponents<Dropdown>())
        for (const DropdownOption& option : dropdown->Options()) {
          // Dropdown options get no exemption for numbers: each needs a key.
          EXPECT_FALSE(option.key.empty()) << o->Path();
          keys.insert(option.key);
        }
    }
  };
  ASSERT_EQ(Play(R"({"steps": [{"frames": 1}]})"), "");
  collect(Current());
  // This is MenuWorld's reduced level, so the level menus' texts are collected here and not those
  // of the content's HUD.
  ASSERT_TRUE(engine.Scenes().LoadNow("Game"));
  collect(Current());
  // Added by hand, so they are checked whether or not a label in either scene carries them.
  for (const char* key : {"ad.interstitial", "ad.rewarded", "ad.skip", "ad.close", "ad.rewardIn"}) keys.insert(key);
  // And the game's font can draw every letter of them.
  GlyphAtlas font;
  std::string error;
  ASSERT_TRUE(font.LoadFile(GlyphAtlas::DefaultFont(), error)) << error;
  for (const auto& [language, table] : tables)
    for (const std::string& key : keys) {
      // Must stop the test, because reading a missing key from a const json object with [] is
      // undefined.
      ASSERT_TRUE(table.contains(key)) << language << " lacks \"" << key << "\"";
      std::string text = table[key].get<std::string>();
      EXPECT_FALSE(text.empty()) << language << " " << key;
      // Goes by code point and not by byte: "é" is two bytes in UTF-8 but one glyph.
      for (char32_t c : DecodeUtf8(text))
        EXPECT_TRUE(font.HasGlyph(c)) << language << " " << key << ": U+" << std::hex << static_cast<unsigned>(c);
    }
}

TEST_F(MenuSceneTest, TheMenuGivesTheCursorBackWhateverTheLevelLeftItAs) {
  Install();
  Input* input = engine.Service<Input>();
  // Leaves the cursor hidden and locked, so the menu has to undo both.
  input->SetCursorVisible(false);
  input->SetCursorLock(CursorLockMode::Locked);
  ASSERT_TRUE(engine.Scenes().LoadNow("Menu"));
  engine.RunFrame(1.0 / 60);
  EXPECT_TRUE(input->CursorVisible());
  EXPECT_EQ(input->CursorLock(), CursorLockMode::None);
}

}  // namespace
}  // namespace rb::test
