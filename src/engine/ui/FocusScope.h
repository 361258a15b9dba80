// FocusScope: marks a panel (a dialog, an overlay, an end-of-match panel) that owns the keyboard and
// gamepad while it is open. The EventSystem keeps navigation inside the top-most open scope, sends
// Escape and the gamepad's B to its back action, and can make a panel that pops up in the middle of
// play deaf to presses for a moment, so that a click meant for the game does not land on it.
#pragma once

#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class Selectable;

class FocusScope final : public Behaviour {
  RB_BEHAVIOUR(FocusScope)
 public:
  // Default guard for panels that appear during play.
  static constexpr double kPopUpGuardSeconds = 0.4;

  // What Escape or B does while this scope is the top one; empty lets the key through to the game.
  std::function<void()> onBack;
  // Real seconds after opening during which presses and Enter on the panel are ignored.
  double pressGuard = 0.0;
  // The panel needs the pointer: while it is open the cursor is free and visible, and when it opens
  // the cursor starts at the centre of the screen (away from where the last attack click was).
  bool needsCursor = false;
  // The control that has the focus when the scope opens (shown, so Enter presses it); optional.
  Ref<Selectable> defaultSelection;

  double OpenedAt() const { return openedAt; }  // real time of the last opening
  bool Guarding() const;                        // within pressGuard of opening

  void OnEnable() override;
  void Describe(nlohmann::json& out) const override;

 private:
  double openedAt = -1e9;
};

}  // namespace rb
