// InputBindings: which key, mouse button, wheel turn or pad button does each of the player's actions,
// one on the keyboard and mouse and one on the pad. Rebinding to something another action of the same
// device holds swaps the two, so no press ever does two things and no action is left without one.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/Key.h"

namespace rb {

enum class InputAction { WalkForward, WalkBack, WalkLeft, WalkRight, Attack, Block, Pause, LockOn, ZoomIn, ZoomOut };
inline constexpr int kInputActionCount = 10;
enum class BindingDevice { KeyboardMouse, Pad };
// Whose names a pad's buttons go by: the same place on the pad is "A", "Cross" or "B".
enum class PadStyle { Xbox, PlayStation, Nintendo };

// One thing a player presses.
struct Binding {
  enum class Source { None, Key, Mouse, Wheel };
  Source source = Source::None;
  Key key = Key::None;  // Source::Key: a keyboard key or a pad button
  int code = 0;         // Source::Mouse: the button (0 left, 1 right, 2 middle); Source::Wheel: +1 up, -1 down

  static Binding OfKey(Key k) { return {Source::Key, k, 0}; }
  static Binding OfMouse(int button) { return {Source::Mouse, Key::None, button}; }
  static Binding OfWheel(int direction) { return {Source::Wheel, Key::None, direction > 0 ? 1 : -1}; }
  bool IsPad() const;  // a pad button; everything else belongs to the keyboard and mouse
  // "W", "Escape", "MouseLeft", "MouseRight", "MouseMiddle", "WheelUp", "WheelDown", "GamepadA"...
  std::string Name() const;
  static std::optional<Binding> FromName(std::string_view name);
  // What the player reads: "W", "Left mouse button", "Wheel up", and a pad button by the pad's own name.
  std::string Label(PadStyle style) const;
  bool operator==(const Binding&) const = default;
};

class InputBindings {
 public:
  InputBindings();  // today's keys

  static std::string_view ActionName(InputAction action);  // "WalkForward", "Attack", "LockOn"...
  static std::optional<InputAction> ActionFromName(std::string_view name);
  static std::string_view DeviceName(BindingDevice device);  // "keyboard", "pad"

  const Binding& Get(InputAction action, BindingDevice device) const;
  // Binds `binding` (of the right device, else false). When another action held it, that action takes
  // `action`'s old binding and is returned in `swapped`.
  bool Rebind(InputAction action, BindingDevice device, const Binding& binding,
              std::optional<InputAction>* swapped = nullptr);
  void Reset() { *this = InputBindings(); }
  bool IsDefault() const;
  bool operator==(const InputBindings&) const = default;

  // {"Attack": {"keyboard": "MouseLeft", "pad": "GamepadX"}, ...}: every action.
  nlohmann::json ToJson() const;
  // Today's keys with what `json` holds on top; each entry it cannot use is named in `problems` and left
  // at its default. Two actions given one press keep the first and the second its default.
  static InputBindings FromJson(const nlohmann::json& json, std::vector<std::string>& problems);

 private:
  std::array<std::array<Binding, 2>, kInputActionCount> slots;
};

}  // namespace rb
