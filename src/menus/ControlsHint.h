// ControlsHint: on a player's first match (no level won yet) a line under the countdown names the
// controls of the device in use: keyboard and mouse, a pad, or touch. It follows the device the player
// touches while the countdown runs, and hides for good once a level has been won. Keys and buttons
// rebound on the bindings screen are named as bound (and a pad's buttons by that pad's own names).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/input/InputBindings.h"

namespace rb {

class TextLabel;

class ControlsHint : public Behaviour {
  RB_BEHAVIOUR(ControlsHint)
 public:
  static constexpr const char* kKeyboardKey = "hud.controls.keyboard";
  static constexpr const char* kGamepadKey = "hud.controls.gamepad";
  static constexpr const char* kTouchKey = "hud.controls.touch";
  // The same lines with "{move}", "{attack}", "{block}" and "{pause}" where the bound keys go.
  static constexpr const char* kBoundSuffix = ".bound";

  Ref<TextLabel> hintText;  // scene; on this object or below it

  void OnFirstFrame() override;
  void OnFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  const char* CurrentKey() const;
  // The hint with the keys as bound, or nothing when today's keys are bound (the plain line names them).
  std::optional<std::string> BoundText(const char* key) const;

  // What the shown text was made from; it is made again only when one of them changes.
  struct Shown {
    const char* key = nullptr;
    InputBindings bindings;
    PadStyle style = PadStyle::Xbox;
    std::uint64_t language = 0;
    bool operator==(const Shown&) const = default;
  };
  std::optional<Shown> shown;
};

}  // namespace rb
