/*
 * Turns a script's calls into InputEvents and queues them on the Input it was given. The mouse
 * calls share lastMouse and mouseKnown, so a later move starts from where the script last sent the
 * pointer.
 */
#include "engine/input/ScriptedInput.h"

namespace rb {

void ScriptedInput::TapKey(Key key) {
  input.Push(InputEvent::KeyPress(key));
  input.Push(InputEvent::KeyRelease(key), 1);
}

void ScriptedInput::Press(const Binding& binding) {
  switch (binding.source) {
    case Binding::Source::Key:
      PressKey(binding.key);
      break;
    case Binding::Source::Mouse:
      PressButton(binding.code);
      break;
    case Binding::Source::Wheel:
      Scroll(static_cast<float>(binding.code));
      break;
    case Binding::Source::None:
      break;
  }
}

// A wheel turn is not held, so a Wheel binding has nothing to let go.
void ScriptedInput::Release(const Binding& binding) {
  if (binding.source == Binding::Source::Key) ReleaseKey(binding.key);
  if (binding.source == Binding::Source::Mouse) ReleaseButton(binding.code);
}

void ScriptedInput::ClickButton(int button) {
  input.Push(InputEvent::ButtonPress(button));
  input.Push(InputEvent::ButtonRelease(button), 1);
}

// After a move to (100, 100), one to (130, 90) carries the motion (30, -10), even when both are
// still queued.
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

// lastMouse stays as it was, since the pointer is reported in the same place.
void ScriptedInput::MoveMouseBy(glm::vec2 motion) {
  glm::vec2 at = mouseKnown ? lastMouse : input.MousePosition();
  input.Push(InputEvent::MouseTo(at, motion));
}

}  // namespace rb
