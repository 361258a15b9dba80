// Key: the keyboard keys and gamepad buttons the game can ask about, with the names scripts use.
#pragma once

#include <optional>
#include <string_view>

namespace rb {

// clang-format off
enum class Key : int {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Escape, Enter, KeypadEnter, Space, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
  Up, Down, Left, Right,
  LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt,
  Backquote, Minus, Equals,
  // Gamepad buttons, by their position on a standard pad.
  GamepadA, GamepadB, GamepadX, GamepadY, GamepadBack, GamepadStart,
  GamepadLeftShoulder, GamepadRightShoulder, GamepadUp, GamepadDown, GamepadLeft, GamepadRight,
  // The triggers, pressed past half their travel; last, so saved key numbers keep their meaning.
  GamepadLeftTrigger, GamepadRightTrigger,
  Count
};
// clang-format on

constexpr int kKeyCount = static_cast<int>(Key::Count);

// "Escape", "A", "0", "F5", "Up", "GamepadA"...
std::string_view KeyName(Key key);
// Case-insensitive; also takes the common aliases "Return", "Esc", "UpArrow", "Alpha1", "`".
std::optional<Key> KeyFromName(std::string_view name);

}  // namespace rb
