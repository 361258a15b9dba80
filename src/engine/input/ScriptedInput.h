// ScriptedInput: drives an Input the way a player would, for scenarios and tests.
// Each call queues events for the next frame (or later ones); the caller runs the frames.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"

namespace rb {

class ScriptedInput {
 public:
  explicit ScriptedInput(Input& input) : input(input) {}

  // Down in the next frame, up in the one after.
  void TapKey(Key key);
  void PressKey(Key key) { input.Push(InputEvent::KeyPress(key)); }
  void ReleaseKey(Key key) { input.Push(InputEvent::KeyRelease(key)); }

  // Moves the mouse as a hand would: the motion counts for "Mouse X" and "Mouse Y".
  void MoveMouseTo(glm::vec2 position);
  // Relative motion with the position unchanged, as a locked cursor reports it.
  void MoveMouseBy(glm::vec2 motion);
  // Puts the pointer somewhere without any motion (clicking a button should not turn the camera).
  void PlaceMouse(glm::vec2 position);
  void PressButton(int button) { input.Push(InputEvent::ButtonPress(button)); }
  void ReleaseButton(int button) { input.Push(InputEvent::ButtonRelease(button)); }
  void ClickButton(int button);  // down in the next frame, up in the one after
  // Whatever a binding names: a key, a pad button or a mouse button held, or a wheel turned.
  void Press(const Binding& binding);
  void Release(const Binding& binding);
  void Scroll(float notches) { input.Push(InputEvent::WheelBy(notches)); }

  void TouchDown(int finger, glm::vec2 position) { input.Push(InputEvent::FingerDown(finger, position)); }
  void TouchMove(int finger, glm::vec2 position) { input.Push(InputEvent::FingerMove(finger, position)); }
  void TouchUp(int finger, glm::vec2 position) { input.Push(InputEvent::FingerUp(finger, position)); }
  void TouchCancel(int finger) { input.Push(InputEvent::FingerCancel(finger)); }

  void SetStick(int stick, glm::vec2 value) { input.Push(InputEvent::StickTo(stick, value)); }
  void HoldAxis(const std::string& name, float value, int frames) { input.SetAxisOverride(name, value, frames); }

  Input& Target() { return input; }

 private:
  Input& input;
  glm::vec2 lastMouse{0.0f};
  bool mouseKnown = false;
};

}  // namespace rb
