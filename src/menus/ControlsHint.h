// ControlsHint: on a player's first match (no level won yet) a line under the countdown names the
// controls of the device in use: keyboard and mouse, a pad, or touch. It follows the device the player
// touches while the countdown runs, and hides for good once a level has been won.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class TextLabel;

class ControlsHint : public Behaviour {
  RB_BEHAVIOUR(ControlsHint)
 public:
  static constexpr const char* kKeyboardKey = "hud.controls.keyboard";
  static constexpr const char* kGamepadKey = "hud.controls.gamepad";
  static constexpr const char* kTouchKey = "hud.controls.touch";

  Ref<TextLabel> hintText;  // scene; on this object or below it

  void OnFirstFrame() override;
  void OnFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  const char* CurrentKey() const;
};

}  // namespace rb
