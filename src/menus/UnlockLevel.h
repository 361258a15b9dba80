// UnlockLevel: one level lock of the menu. A watched rewarded advertisement removes the overlay for
// good: the lock's own key in the store marks the level as unlocked (only its presence counts).
#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class SceneObject;

class UnlockLevel : public Behaviour {
  RB_BEHAVIOUR(UnlockLevel)
 public:
  // --- Fields (tags: see Behaviour.h) ---
  Ref<SceneObject> lockObject;    // scene; the overlay, hidden once unlocked
  Ref<SceneObject> loadingPanel;  // scene, optional; up while the advertisement is asked for
  std::string prefsName;          // scene; this lock's key, one per lock

  void ShowRewardedVideo();  // the lock's button
  void OnRewarded();         // the advertisement paid its reward
  // The advertisement was unavailable or closed early: the level stays locked, the menu is uncovered.
  void OnRewardFailed();

  void OnFirstFrame() override;
  void Describe(nlohmann::json& out) const override;
};

}  // namespace rb
