// InputEvent: one raw happening from a device backend (SDL or a script), applied by Input at a frame start.
#pragma once

#include <glm/glm.hpp>

#include "engine/input/Key.h"

namespace rb {

struct InputEvent {
  enum class Type {
    KeyDown,
    KeyUp,
    MouseMove,  // the pointer is now at `position`; `delta` is the motion it counts for "Mouse X"/"Mouse Y"
    MouseButtonDown,
    MouseButtonUp,
    Wheel,  // `amount` notches, positive away from the player
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,
    Stick,      // `stick` 0 left, 1 right; `position` the stick's value, each axis in [-1, 1], y up
    FocusLost,  // the window lost the keyboard: everything held is released
  };

  Type type = Type::KeyDown;
  Key key = Key::None;
  int button = 0;  // 0 left, 1 right, 2 middle
  int finger = 0;
  int stick = 0;
  glm::vec2 position{0.0f};
  glm::vec2 delta{0.0f};
  float amount = 0.0f;

  static InputEvent KeyPress(Key k) { return {.type = Type::KeyDown, .key = k}; }
  static InputEvent KeyRelease(Key k) { return {.type = Type::KeyUp, .key = k}; }
  static InputEvent MouseTo(glm::vec2 pos, glm::vec2 motion) {
    return {.type = Type::MouseMove, .position = pos, .delta = motion};
  }
  static InputEvent ButtonPress(int b) { return {.type = Type::MouseButtonDown, .button = b}; }
  static InputEvent ButtonRelease(int b) { return {.type = Type::MouseButtonUp, .button = b}; }
  static InputEvent WheelBy(float notches) { return {.type = Type::Wheel, .amount = notches}; }
  static InputEvent FingerDown(int f, glm::vec2 pos) { return {.type = Type::TouchDown, .finger = f, .position = pos}; }
  static InputEvent FingerMove(int f, glm::vec2 pos) { return {.type = Type::TouchMove, .finger = f, .position = pos}; }
  static InputEvent FingerUp(int f, glm::vec2 pos) { return {.type = Type::TouchUp, .finger = f, .position = pos}; }
  static InputEvent FingerCancel(int f) { return {.type = Type::TouchCancel, .finger = f}; }
  static InputEvent StickTo(int s, glm::vec2 value) { return {.type = Type::Stick, .stick = s, .position = value}; }
  static InputEvent LostFocus() { return {.type = Type::FocusLost}; }
};

}  // namespace rb
