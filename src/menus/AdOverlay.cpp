/*
 * Builds the advertisement panel and its notice in code, then keeps both in step with
 * SimulatedAdService by polling it in OnAfterFrame. Create lays out the widgets once and hands
 * their Refs to the component, which sits on the canvas rather than on the panel it switches on
 * and off. Each pass updates the notice first, then the panel, its texts, the bar and the close
 * button. Only the miss count and the notice's deadline are remembered here; the rest is read
 * afresh from the service.
 */
#include "menus/AdOverlay.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiBuild.h"
#include "platform/SimulatedAdService.h"

namespace rb {

namespace {
constexpr glm::vec4 kBackdrop{0.02f, 0.02f, 0.04f, 0.94f};
constexpr glm::vec4 kCard{0.93f, 0.55f, 0.12f, 1.0f};
constexpr glm::vec4 kInk{0.97f, 0.97f, 0.95f, 1.0f};
constexpr glm::vec4 kDark{0.08f, 0.08f, 0.1f, 1.0f};
}  // namespace

AdOverlay& AdOverlay::Create(Scene& scene) {
  SceneObject& canvas = CreateCanvas(scene, "AdOverlay", kSortOrder);
  AdOverlay& overlay = canvas.AddComponent<AdOverlay>();

  // The backdrop is a raycast target over the whole screen: it swallows every press.
  Image& backdrop = CreateImage(canvas, "AdPanel", RectSpec::Stretch(), kBackdrop);
  SceneObject& root = backdrop.Object();
  overlay.panel = &root;

  TextLabel& label = CreateText(root, "AdLabel", RectSpec::At({0.0f, 1.0f}, {40.0f, -30.0f}, {600.0f, 60.0f}), "", 36);
  label.SetKey("ad.label");
  label.SetAlignment(TextAlign::UpperLeft);
  label.SetColor(kInk);

  // The advertisement itself: a poster for the game.
  Image& card = CreateImage(root, "AdCard", RectSpec::At({0.5f, 0.5f}, {0.0f, 40.0f}, {1100.0f, 560.0f}), kCard);
  card.SetSprite("rounded:24");
  card.SetRaycastTarget(false);
  TextLabel& title =
      CreateText(card.Object(), "AdTitle", RectSpec::At({0.5f, 0.5f}, {0.0f, 90.0f}, {1000.0f, 150.0f}), "", 110);
  title.SetKey("game.title");
  title.SetColor(kDark);
  TextLabel& kind =
      CreateText(card.Object(), "AdKind", RectSpec::At({0.5f, 0.5f}, {0.0f, -60.0f}, {1000.0f, 80.0f}), "", 44);
  // No key yet: the wording depends on the kind of advertisement, so OnAfterFrame sets it while
  // one runs.
  kind.SetColor(kDark);
  overlay.kindText = &kind;

  TextLabel& countdown =
      CreateText(root, "AdCountdownLabel", RectSpec::At({0.5f, 0.0f}, {-90.0f, 170.0f}, {700.0f, 60.0f}), "", 40);
  countdown.SetKey("ad.rewardIn");
  countdown.SetAlignment(TextAlign::MiddleRight);
  countdown.SetColor(kInk);
  overlay.countdownText = &countdown;
  TextLabel& seconds =
      CreateText(root, "AdSeconds", RectSpec::At({0.5f, 0.0f}, {340.0f, 170.0f}, {120.0f, 60.0f}), "", 44);
  seconds.SetAlignment(TextAlign::MiddleLeft);
  seconds.SetColor(kInk);
  overlay.secondsText = &seconds;

  Image& track = CreateImage(root, "AdTrack", RectSpec::At({0.5f, 0.0f}, {0.0f, 110.0f}, {1100.0f, 16.0f}),
                             {1.0f, 1.0f, 1.0f, 0.2f});
  track.SetRaycastTarget(false);
  Image& bar = CreateImage(track.Object(), "AdProgress", RectSpec::Stretch(), kCard);
  // Filled lets the fill amount decide how much of the track the bar covers.
  bar.SetType(ImageType::Filled);
  bar.SetFillAmount(0.0f);
  bar.SetRaycastTarget(false);
  overlay.progress = &bar;

  Button& close =
      CreateButton(root, "AdCloseButton", RectSpec::At({1.0f, 1.0f}, {-40.0f, -30.0f}, {260.0f, 90.0f}), "", kInk);
  Image* closeImage = close.Object().GetComponent<Image>();
  if (closeImage) closeImage->SetSprite("pill");
  overlay.closeButton = &close;
  overlay.closeText = close.Object().FindChild("Text")->GetComponent<TextLabel>();
  // The handlers hold a Ref, not a bare pointer, so a press arriving after the overlay is gone
  // does nothing.
  Ref<AdOverlay> self = &overlay;
  close.OnClick().AddPersistentListener([self] {
    if (AdOverlay* o = self.Get()) o->Close();
  });

  // The notice lies over the scene, not over the advertisement, and takes no pointer.
  Image& notice =
      CreateImage(canvas, "AdUnavailableNotice", RectSpec::At({0.5f, 0.5f}, {0.0f, 330.0f}, {1100.0f, 130.0f}),
                  {0.12f, 0.1f, 0.12f, 0.94f});
  notice.SetSprite("rounded:24");
  notice.SetRaycastTarget(false);
  TextLabel& noticeText = CreateText(notice.Object(), "AdUnavailableText", RectSpec::Stretch(20.0f), "", 36);
  noticeText.SetKey("notice.adUnavailable");
  noticeText.SetColor(kInk);
  noticeText.SetWrap(true);
  noticeText.SetRaycastTarget(false);
  // Parented to the canvas, not the panel: it shows only while no advertisement runs, which is
  // when the panel is hidden.
  notice.Object().SetActive(false);
  overlay.notice = &notice.Object();

  // The advertisement owns the keys while it shows; Escape closes it once it may be closed. It can pop
  // up as a match ends, so a click meant for the fight does not close it.
  auto& scope = root.AddComponent<FocusScope>();
  scope.pressGuard = FocusScope::kPopUpGuardSeconds;
  scope.onBack = [self] {
    if (AdOverlay* o = self.Get()) o->Close();
  };
  root.SetActive(false);
  return overlay;
}

void AdOverlay::FollowNotice() {
  const SimulatedAdService* ads = GetEngine().Service<SimulatedAdService>();
  SceneObject* n = notice.Get();
  if (!ads || !n) return;
  double now = GetEngine().GetTime().RealTime();
  // Misses from before this scene were told there (or belong to no one here).
  if (seenMisses < 0) seenMisses = ads->RewardedMisses();
  // With 3 misses at the first look, seenMisses goes from -1 to 3 and nothing shows; a fourth
  // makes 4 > 3 and starts the notice. Several misses between two looks give one notice, and a new
  // miss while it shows restarts its three seconds.
  if (ads->RewardedMisses() > seenMisses) {
    seenMisses = ads->RewardedMisses();
    noticeUntil = now + kNoticeSeconds;
  }
  // A running advertisement hides the notice without stopping its clock, so it comes back
  // afterwards only if time is left.
  bool show = now < noticeUntil && !ads->Active();
  if (n->ActiveSelf() != show) n->SetActive(show);
}

void AdOverlay::OnAfterFrame() {
  FollowNotice();
  const SimulatedAdService* ads = GetEngine().Service<SimulatedAdService>();
  // A missing service counts as no advertisement, so the panel is hidden.
  bool showing = ads && ads->Active();
  if (SceneObject* p = panel.Get(); p && p->ActiveSelf() != showing) p->SetActive(showing);
  if (!showing) return;

  bool rewarded = ads->Kind() == AdKind::Rewarded;
  // Has to match the running kind, since the bar divides the seconds left by it.
  double length = rewarded ? SimulatedAdService::kRewardedSeconds : SimulatedAdService::kInterstitialSeconds;
  double left = ads->SecondsLeft();
  if (TextLabel* k = kindText.Get()) {
    const char* key = rewarded ? "ad.rewarded" : "ad.interstitial";
    if (k->Key() != key) k->SetKey(key);
  }
  // Only the words about a reward go for an interstitial; the seconds stay for both kinds.
  if (TextLabel* c = countdownText.Get()) c->Object().SetActive(rewarded);
  if (TextLabel* s = secondsText.Get()) {
    // Rounds up, so 4.2 seconds read as 5. The tiny subtraction absorbs floating-point error:
    // 3.0000000005 would otherwise read as 4.
    std::string text = std::to_string(static_cast<int>(std::ceil(left - 1e-9)));
    if (s->Text() != text) s->SetText(text);
  }
  // With a quarter of the time left the fill is 1 - 0.25 = 0.75.
  if (Image* bar = progress.Get()) bar->SetFillAmount(static_cast<float>(1.0 - left / length));
  if (Button* b = closeButton.Get()) b->Object().SetActive(ads->CanClose());
  if (TextLabel* t = closeText.Get()) {
    // Closing a rewarded one early gives up its reward: "skip" says so.
    const char* key = rewarded ? "ad.skip" : "ad.close";
    if (t->Key() != key) t->SetKey(key);
  }
}

void AdOverlay::Close() {
  if (SimulatedAdService* ads = GetEngine().Service<SimulatedAdService>()) ads->Close();
  // Refreshes straight away, so the panel follows the service's new state without waiting for the
  // next pass.
  OnAfterFrame();
}

void AdOverlay::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["showing"] = panel && panel->ActiveSelf();
}

}  // namespace rb
