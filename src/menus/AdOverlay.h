// AdOverlay: the simulated advertisement's panel, drawn over everything while SimulatedAdService holds
// the game: the advertisement itself, a countdown (to the reward, for a rewarded one) and a close
// button that an interstitial offers after a moment and a rewarded one at once (for nothing).
// Its canvas sits above every other one, and its backdrop takes every pointer, so nothing beneath it
// can be clicked while the advertisement shows. Every scene carries one (Create).
//
// When a rewarded advertisement ends without its reward (none was available, or it was closed early)
// a short notice says so ("AdUnavailableNotice"), so that a button that asked for one does not seem
// broken; nothing else changes.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class Button;
class Image;
class Scene;
class SceneObject;
class TextLabel;

class AdOverlay : public Behaviour {
  RB_BEHAVIOUR(AdOverlay)
 public:
  static constexpr int kSortOrder = 32000;  // above the dropdown lists (30000)

  // The canvas "AdOverlay" with its panel "AdPanel" (hidden while no advertisement shows).
  static AdOverlay& Create(Scene& scene);

  Ref<SceneObject> panel;        // the whole overlay
  Ref<TextLabel> kindText;       // "advertisement" or "rewarded advertisement"
  Ref<TextLabel> countdownText;  // "reward in" (rewarded only)
  Ref<TextLabel> secondsText;    // the whole seconds left
  Ref<Image> progress;           // how much of the advertisement has run
  Ref<Button> closeButton;       // "close" or "skip"
  Ref<TextLabel> closeText;
  Ref<SceneObject> notice;                       // "no reward, try again later"
  static constexpr double kNoticeSeconds = 3.0;  // real time

  void OnAfterFrame() override;  // after the frame's handlers, so a request shows in its own frame
  void Describe(nlohmann::json& out) const override;

 private:
  void Close();
  void FollowNotice();

  int seenMisses = -1;  // the service's count of rewarded misses already told; -1 before the first look
  double noticeUntil = 0.0;
};

}  // namespace rb
