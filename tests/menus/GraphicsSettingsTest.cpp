/*
 * Ties a dropdown to the quality service through a menu component. On load the component copies
 * the current level into the dropdown without switching anything; afterwards a chosen entry sets
 * the level at once. The service outlives the scenes, so the next scene's dropdown shows the same
 * level. A listener records the switches.
 */
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Dropdown.h"
#include "menus/GraphicsSettings.h"

namespace rb::test {
namespace {

struct GraphicsSettingsTest : MenuFixture {
  std::shared_ptr<QualitySettings> quality = std::make_shared<QualitySettings>();
  Dropdown* dropdown = nullptr;
  GraphicsSettings* graphics = nullptr;
  std::vector<int> switches;

  void SetUp() override {
    MenuFixture::SetUp();
    engine.GetServices().Provide<QualitySettings>(quality);
    quality->AddListener([this](int level) { switches.push_back(level); });
    // Both scenes share one builder, so dropdown and graphics point into whichever was loaded
    // last.
    for (const char* name : {"Menu", "Game"}) {
      Register(name, [this](Scene& s) {
        dropdown = &s.CreateObject("GraphicsDropdown").AddComponent<Dropdown>();
        dropdown->AddOptions(quality->Names());
        graphics = &s.CreateObject("GraphicsSettings").AddComponent<GraphicsSettings>();
        graphics->graphicsDropdown = dropdown;
      });
    }
  }
};

TEST_F(GraphicsSettingsTest, TheDropdownShowsTheLevelInUseWithoutSwitchingIt) {
  quality->SetQualityLevel(1);
  // Forgets the switch made here, so an entry seen later would come from loading the scene.
  switches.clear();
  Load("Menu");
  EXPECT_EQ(dropdown->Value(), 1);
  EXPECT_TRUE(switches.empty());
}

TEST_F(GraphicsSettingsTest, ChoosingAnEntrySwitchesAtOnceAndTheNextSceneShowsIt) {
  Load("Menu");
  dropdown->SetValue(0);
  EXPECT_EQ(quality->GetQualityLevel(), 0);
  EXPECT_EQ(switches, std::vector<int>{0});
  Load("Game");
  EXPECT_EQ(quality->GetQualityLevel(), 0);
  EXPECT_EQ(dropdown->Value(), 0);
}

TEST_F(GraphicsSettingsTest, AFreshRunStartsAtTheDefaultLevel) {
  QualitySettings fresh;
  EXPECT_EQ(fresh.GetQualityLevel(), QualitySettings::kDefaultLevel);
}

TEST_F(GraphicsSettingsTest, DestroyingTheBehaviourUnsubscribesIt) {
  Load("Menu");
  // Compared as a difference, because the dropdown may carry listeners of its own.
  int before = dropdown->OnValueChanged().ListenerCount();
  CurrentScene().Destroy(graphics->Object());
  // The destroyed object is gone after this frame, and its subscription with it.
  engine.RunFrame(kFrame);
  EXPECT_EQ(dropdown->OnValueChanged().ListenerCount(), before - 1);
  dropdown->SetValue(3);
  EXPECT_EQ(quality->GetQualityLevel(), QualitySettings::kDefaultLevel);
}

TEST_F(GraphicsSettingsTest, WithoutADropdownNothingHappens) {
  Register("Bare",
           [this](Scene& s) { graphics = &s.CreateObject("GraphicsSettings").AddComponent<GraphicsSettings>(); });
  Load("Bare");
  EXPECT_TRUE(switches.empty());
}

}  // namespace
}  // namespace rb::test
