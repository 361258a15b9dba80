/*
 * Drives the advertisement overlay through a simulated service while a stretched button sits
 * beneath it. A test asks the service for an advertisement, runs frames so the overlay can follow
 * the service's state, then reads the panel, its texts and its close button. Pressing close goes
 * back to the service, which ends the advertisement; the fixture counts the reward and failure
 * callbacks.
 */
#include <gtest/gtest.h>

#include "MenuFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiBuild.h"
#include "menus/AdOverlay.h"
#include "platform/SimulatedAdService.h"

namespace rb::test {
namespace {

struct AdOverlayTest : MenuFixture {
  std::shared_ptr<SimulatedAdService> service;
  AdOverlay* overlay = nullptr;
  Button* underneath = nullptr;
  int rewards = 0;
  int failures = 0;

  void SetUp() override {
    MenuFixture::SetUp();
    service = std::make_shared<SimulatedAdService>(engine, AdPolicy::Fill);
    // The same instance is registered as a module and as the AdService, so both lookups lead to
    // one advertisement state.
    engine.AddModule<SimulatedAdService>(service);
    engine.GetServices().Provide<AdService>(service);
    Register("Menu", [this](Scene& s) {
      SceneObject& canvas = CreateCanvas(s, "MenuCanvas", 0);
      underneath = &CreateButton(canvas, "BonusButton", RectSpec::Stretch(), "");
      overlay = &AdOverlay::Create(s);
    });
    Load("Menu");
  }
  SceneObject* Panel() { return overlay->panel.Get(); }
  bool CloseShown() { return overlay->closeButton->Object().ActiveInHierarchy(); }
  void Rewarded() {
    service->ShowRewarded([this] { ++rewards; }, [this] { ++failures; });
  }
};

TEST_F(AdOverlayTest, NothingShowsWithoutAnAdvertisement) {
  engine.RunFrames(5);
  EXPECT_FALSE(Panel()->ActiveSelf());
}

TEST_F(AdOverlayTest, AnInterstitialCoversTheScreenAndOffersClosingAfterAMoment) {
  service->ShowInterstitial();
  engine.RunFrame(kFrame);
  ASSERT_TRUE(Panel()->ActiveSelf());
  EXPECT_EQ(overlay->kindText->Key(), "ad.interstitial");
  EXPECT_FALSE(overlay->countdownText->Object().ActiveSelf());
  EXPECT_FALSE(CloseShown());
  // The overlay takes every press: the button beneath cannot be reached.
  auto& events = CurrentScene().System<EventSystem>();
  // The raycast works on laid-out rectangles, so the layout is brought up to date first.
  events.UpdateLayout();
  EXPECT_EQ(events.Raycast({960.0f, 540.0f}).object->Name(), "AdPanel");
  // One frame was too early for the close button; 2.1 seconds more must be enough.
  RunRealSeconds(2.1);
  EXPECT_TRUE(CloseShown());
  EXPECT_EQ(overlay->closeText->Key(), "ad.close");
  overlay->closeButton->OnClick().Invoke();
  EXPECT_FALSE(service->Active());
  EXPECT_FALSE(Panel()->ActiveSelf());
  EXPECT_FALSE(engine.GetTime().Held());
}

TEST_F(AdOverlayTest, ARewardedOneCountsDownToItsReward) {
  Rewarded();
  engine.RunFrame(kFrame);
  EXPECT_EQ(overlay->kindText->Key(), "ad.rewarded");
  EXPECT_TRUE(overlay->countdownText->Object().ActiveSelf());
  EXPECT_EQ(overlay->secondsText->Text(), "5");
  RunRealSeconds(2.0);
  EXPECT_EQ(overlay->secondsText->Text(), "3");
  // 2 of 5 seconds have passed: 2 / 5 = 0.4, with a small tolerance for frame steps.
  EXPECT_NEAR(overlay->progress->FillAmount(), 0.4f, 0.02f);
  // 2.0 + 3.1 = 5.1 seconds, just past the five-second countdown.
  RunRealSeconds(3.1);
  EXPECT_EQ(rewards, 1);
  EXPECT_FALSE(Panel()->ActiveSelf());
}

TEST_F(AdOverlayTest, ARewardedOneClosedEarlyPaysNothing) {
  Rewarded();
  engine.RunFrame(kFrame);
  EXPECT_TRUE(CloseShown());
  EXPECT_EQ(overlay->closeText->Key(), "ad.skip");
  overlay->closeButton->OnClick().Invoke();
  engine.RunFrames(2);
  EXPECT_EQ(rewards, 0);
  EXPECT_EQ(failures, 1);
  EXPECT_FALSE(Panel()->ActiveSelf());
}

TEST_F(AdOverlayTest, AnInstantPolicyNeverShowsThePanel) {
  service->SetPolicy(AdPolicy::Instant);
  Rewarded();
  for (int i = 0; i < 3; ++i) {
    engine.RunFrame(kFrame);
    // Checked after each frame, since a panel that flashed up briefly would be missed by a single
    // check at the end.
    EXPECT_FALSE(Panel()->ActiveSelf());
  }
  EXPECT_EQ(rewards, 1);
}

TEST_F(AdOverlayTest, ItDrawsAboveEveryOtherCanvas) {
  auto& events = CurrentScene().System<EventSystem>();
  std::vector<Canvas*> order = events.Canvases();
  ASSERT_FALSE(order.empty());
  // The list runs from back to front, so the last canvas is drawn on top.
  EXPECT_EQ(order.back()->Object().Name(), "AdOverlay");
}

}  // namespace
}  // namespace rb::test
