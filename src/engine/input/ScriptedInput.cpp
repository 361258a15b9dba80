#include "engine/input/ScriptedInput.h"

namespace rb {

void ScriptedInput::TapKey(Key key) {
  input.Push(InputEvent::KeyPress(key));
  input.Push(InputEvent::KeyRelease(key), 1);
}

void ScriptedInput::ClickButton(int button) {
  input.Push(InputEvent::ButtonPress(button));
  input.Push(InputEvent::ButtonRelease(button), 1);
}

void ScriptedInput::MoveMouseTo(glm::vec2 position) {
  // Queued moves may not have landed yet: measure from the last place this script sent the mouse.
  glm::vec2 from = mouseKnown ? lastMouse : input.MousePosition();
  input.Push(InputEvent::MouseTo(position, position - from));
  lastMouse = position;
  mouseKnown = true;
}

void ScriptedInput::PlaceMouse(glm::vec2 position) {
  input.Push(InputEvent::MouseTo(position, glm::vec2(0.0f)));
  lastMouse = position;
  mouseKnown = true;
}

void ScriptedInput::MoveMouseBy(glm::vec2 motion) {
  glm::vec2 at = mouseKnown ? lastMouse : input.MousePosition();
  input.Push(InputEvent::MouseTo(at, motion));
}

}  // namespace rb
