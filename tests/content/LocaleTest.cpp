// Every text of the level scenes is a localization key that all six tables translate.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "ContentWorld.h"
#include "engine/ui/TextLabel.h"
#include "platform/LocalizationCatalog.h"

namespace rb::test {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class LevelTexts : public ContentWorld {};

TEST_F(LevelTexts, EveryKeyIsInAllSixLanguages) {
  // A set, because the scenes share many labels and each key needs checking once.
  std::set<std::string> keys;
  for (const char* name : {"Game", "Game 2", "Game 3", "Game 4"}) {
    Load(name);
    engine.RunFrame(kFrame);
    for (SceneObject* o : S().AllObjects(true))
      for (TextLabel* label : o->GetComponents<TextLabel>())
        if (!label->Key().empty()) keys.insert(label->Key());
  }
  // Without enough keys the loops below would pass while checking little or nothing.
  ASSERT_GE(keys.size(), 10u);
  for (const char* language : {"English", "Russian", "Spanish", "French", "Turkish", "German"}) {
    // A missing or malformed file makes parse throw, which fails the test.
    std::ifstream in(std::string(RB_ASSETS_DIR) + "/locale/" + language + ".json");
    nlohmann::json table = nlohmann::json::parse(in);
    for (const std::string& key : keys) {
      // Must come before the lookup below, since indexing a mutable JSON object with an absent key
      // inserts a null.
      ASSERT_TRUE(table.contains(key)) << language << " lacks " << key;
      EXPECT_FALSE(table[key].get<std::string>().empty()) << language << " " << key;
    }
  }
}

TEST_F(LevelTexts, LabelsShowTheChosenLanguage) {
  Load("Game");
  engine.RunFrame(kFrame);
  auto* caption = S().Find("HPCaption")->GetComponent<TextLabel>();
  EXPECT_EQ(caption->Text(), "Health");
  // No frame runs before the next check, so the label must follow the change at once.
  engine.Service<LocalizationCatalog>()->SetCurrentLanguage("German");
  EXPECT_EQ(caption->Text(), "Gesundheit");
}

}  // namespace
}  // namespace rb::test
