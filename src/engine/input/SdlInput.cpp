/*
 * Translates SDL events into InputEvents queued on an Input, and carries that Input's cursor
 * wishes back to SDL. Handle takes one event at a time, converts its codes and coordinates with
 * the helpers above it, and pushes the result; ApplyCursor works the other way. Between events the
 * object remembers what SDL reports only in pieces or only once: the window size, the ids of
 * fingers that are down, the open pads, the stick positions and the trigger states.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <algorithm>

#include "engine/input/Input.h"

namespace rb {

SdlInput::SdlInput(Input& in) : input(in) {}

SdlInput::~SdlInput() {
  // Handle erases a pad from the map when it closes it, so each one left here still holds an open
  // handle.
  for (auto& [id, c] : controllers) SDL_GameControllerClose(static_cast<SDL_GameController*>(c));
}

// The window is measured in the units of SDL's mouse events, the screen in pixels: 800x600 at a
// ratio of 2 makes a 1600x1200 screen. The floor of 1 keeps the divisions by windowSize from
// dividing by zero, and a ratio that is not positive counts as 1.
void SdlInput::SetWindowSize(glm::vec2 size, float ratio) {
  windowSize = glm::max(size, glm::vec2(1.0f));
  pixelRatio = ratio > 0.0f ? ratio : 1.0f;
  input.SetScreenSize(windowSize * pixelRatio);
}

// With an 800x600 window and a 1600x1200 screen, SDL's (200, 150) becomes (400, 900): both are
// doubled, then y is taken from the top. While there is no window size the screen stands in for
// it, which makes the scale 1.
glm::vec2 SdlInput::ToScreen(float x, float y) const {
  glm::vec2 screen = input.ScreenSize();
  glm::vec2 window = windowSize.x > 0.0f ? windowSize : screen;
  glm::vec2 scale = screen / window;
  // SDL counts y down from the top; our screen space counts up from the bottom.
  return {x * scale.x, screen.y - y * scale.y};
}

// The touch device is part of the key because finger ids are told apart only within a device.
// Returns -1 for an unknown finger unless `allocate` is set.
int SdlInput::FingerId(std::int64_t touchId, std::int64_t fingerId, bool allocate) {
  auto key = std::make_pair(touchId, fingerId);
  if (auto it = fingers.find(key); it != fingers.end()) return it->second;
  if (!allocate) return -1;
  // The lowest free id, so ids stay small and are reused like a phone's.
  int id = 0;
  while (std::any_of(fingers.begin(), fingers.end(), [id](const auto& f) { return f.second == id; })) ++id;
  // With 0, 1 and 2 down and 1 lifted, the next finger gets 1.
  fingers[key] = id;
  return id;
}

void SdlInput::ReleaseFinger(std::int64_t touchId, std::int64_t fingerId) { fingers.erase({touchId, fingerId}); }

// Scancodes name a place on the keyboard, not the letter printed there, so the movement keys keep
// their shape on other layouts. The ranges work by offset and need both enums to run in the same
// order: the scancode for D is 3 past A, which gives Key::A + 3.
std::optional<Key> SdlInput::KeyFromScancode(int sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (sc - SDL_SCANCODE_A));
  // SDL puts 0 after 9 while Key puts it before 1, so 0 has its own case below.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Digit1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_0:
      return Key::Digit0;
    case SDL_SCANCODE_ESCAPE:
      return Key::Escape;
    case SDL_SCANCODE_RETURN:
      return Key::Enter;
    case SDL_SCANCODE_KP_ENTER:
      return Key::KeypadEnter;
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_TAB:
      return Key::Tab;
    case SDL_SCANCODE_BACKSPACE:
      return Key::Backspace;
    case SDL_SCANCODE_DELETE:
      return Key::Delete;
    case SDL_SCANCODE_INSERT:
      return Key::Insert;
    case SDL_SCANCODE_HOME:
      return Key::Home;
    case SDL_SCANCODE_END:
      return Key::End;
    case SDL_SCANCODE_PAGEUP:
      return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN:
      return Key::PageDown;
    case SDL_SCANCODE_UP:
      return Key::Up;
    case SDL_SCANCODE_DOWN:
      return Key::Down;
    case SDL_SCANCODE_LEFT:
      return Key::Left;
    case SDL_SCANCODE_RIGHT:
      return Key::Right;
    case SDL_SCANCODE_LSHIFT:
      return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return Key::RightShift;
    case SDL_SCANCODE_LCTRL:
      return Key::LeftCtrl;
    case SDL_SCANCODE_RCTRL:
      return Key::RightCtrl;
    case SDL_SCANCODE_LALT:
      return Key::LeftAlt;
    case SDL_SCANCODE_RALT:
      return Key::RightAlt;
    case SDL_SCANCODE_GRAVE:
      return Key::Backquote;
    case SDL_SCANCODE_MINUS:
      return Key::Minus;
    case SDL_SCANCODE_EQUALS:
      return Key::Equals;
    default:
      return std::nullopt;
  }
}

// The triggers are missing here because SDL reports them as axes; they go through Trigger. Buttons
// with no Key give nullopt and are dropped by Handle.
std::optional<Key> SdlInput::KeyFromControllerButton(int b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return Key::GamepadA;
    case SDL_CONTROLLER_BUTTON_B:
      return Key::GamepadB;
    case SDL_CONTROLLER_BUTTON_X:
      return Key::GamepadX;
    case SDL_CONTROLLER_BUTTON_Y:
      return Key::GamepadY;
    case SDL_CONTROLLER_BUTTON_BACK:
      return Key::GamepadBack;
    case SDL_CONTROLLER_BUTTON_START:
      return Key::GamepadStart;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return Key::GamepadLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return Key::GamepadRightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return Key::GamepadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return Key::GamepadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return Key::GamepadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return Key::GamepadRight;
    default:
      return std::nullopt;
  }
}

namespace {
// SDL counts left, middle, right from 1, while InputEvent has right before middle, so subtracting
// one would swap those two. Other buttons give -1.
int MouseButtonIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}
// The negative side reaches -32768, which divides to slightly less than -1; the clamp keeps the
// value in range.
float AxisValue(Sint16 v) { return std::clamp(static_cast<float>(v) / 32767.0f, -1.0f, 1.0f); }
}  // namespace

PadStyle SdlInput::PadStyleOf(int type) {
  // The bindings name a pad's buttons as they are printed on it.
  switch (type) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5:
      return PadStyle::PlayStation;
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
      return PadStyle::Nintendo;
    default:
      return PadStyle::Xbox;
  }
}

bool SdlInput::Trigger(int which, float value) {
  // A trigger is a button past half its travel, let go below a third, so a resting finger does not chatter.
  bool& down = triggerDown[which];
  bool now = down ? value > kTriggerRelease : value > kTriggerPress;
  // The axis reports each small movement, but only a crossing is an event.
  if (now == down) return true;
  down = now;
  Key key = which == 0 ? Key::GamepadLeftTrigger : Key::GamepadRightTrigger;
  input.Push(now ? InputEvent::KeyPress(key) : InputEvent::KeyRelease(key));
  return true;
}

// True means the event is of a kind dealt with here, even when it was dropped on purpose; false
// leaves it to the caller.
bool SdlInput::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return true;  // held keys stay held; repeats are for text
      if (input.KeyboardSuppressed()) return true;
      auto key = KeyFromScancode(e.key.keysym.scancode);
      if (!key) return true;
      input.Push(e.type == SDL_KEYDOWN ? InputEvent::KeyPress(*key) : InputEvent::KeyRelease(*key));
      return true;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;  // fingers arrive as finger events
      glm::vec2 screen = input.ScreenSize();
      glm::vec2 window = windowSize.x > 0.0f ? windowSize : screen;
      glm::vec2 scale = screen / window;
      // Motion is scaled like a position, but y only changes sign, as a difference has no origin
      // to flip about: 10 units down at a scale of 2 is -20. It comes from SDL's relative fields
      // because relative mode goes on reporting motion when the pointer has nowhere to go.
      glm::vec2 motion(static_cast<float>(e.motion.xrel) * scale.x, -static_cast<float>(e.motion.yrel) * scale.y);
      input.Push(InputEvent::MouseTo(ToScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), motion));
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;
      int b = MouseButtonIndex(e.button.button);
      if (b < 0) return true;
      // The press happens where the button says, which may differ from the last motion.
      input.Push(InputEvent::MouseTo(ToScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                                     glm::vec2(0.0f)));
      // Queued after the position, so the pointer is moved before the button changes; the zero
      // motion above keeps a click from counting as mouse movement.
      input.Push(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::ButtonPress(b) : InputEvent::ButtonRelease(b));
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
      if (input.KeyboardSuppressed()) return true;  // the console pages with it; the camera must not zoom
      // The precise value keeps the fractions of a notch that smooth wheels and trackpads send.
      float notches = e.wheel.preciseY;
      // A flipped direction means the system reports scrolling reversed; negating it restores
      // positive as away from the player.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      input.Push(InputEvent::WheelBy(notches));
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      glm::vec2 screen = input.ScreenSize();
      // Finger positions run from 0 to 1, so the window size is not needed: a quarter of the way
      // down a 1200 high screen is y = 900.
      glm::vec2 pos(e.tfinger.x * screen.x, (1.0f - e.tfinger.y) * screen.y);  // normalised to the window
      auto touchId = static_cast<std::int64_t>(e.tfinger.touchId);
      auto fingerId = static_cast<std::int64_t>(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        input.Push(InputEvent::FingerDown(FingerId(touchId, fingerId, true), pos));
      } else {
        int id = FingerId(touchId, fingerId, false);
        if (id < 0) return true;  // a finger that went down before we were listening
        if (e.type == SDL_FINGERMOTION) {
          input.Push(InputEvent::FingerMove(id, pos));
        } else {
          input.Push(InputEvent::FingerUp(id, pos));
          // The id is freed only after its release is queued, so a new finger that reuses it comes
          // later in the queue.
          ReleaseFinger(touchId, fingerId);
        }
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      int axis = e.caxis.axis;
      float v = AxisValue(e.caxis.value);
      // Triggers also get 1 here, but they return through Trigger before the stick is used.
      int stick = axis == SDL_CONTROLLER_AXIS_LEFTX || axis == SDL_CONTROLLER_AXIS_LEFTY ? 0 : 1;
      if (axis == SDL_CONTROLLER_AXIS_LEFTX || axis == SDL_CONTROLLER_AXIS_RIGHTX)
        sticks[stick].x = v;
      else if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY)
        sticks[stick].y = -v;  // SDL's sticks count down as positive
      else
        return Trigger(axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 0 : 1, v);
      // SDL sends one axis per event, so the other half comes from sticks: x at 0.5 followed by a
      // full push up sends (0.5, 1).
      input.Push(InputEvent::StickTo(stick, sticks[stick]));
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      auto key = KeyFromControllerButton(e.cbutton.button);
      if (key)
        input.Push(e.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::KeyPress(*key) : InputEvent::KeyRelease(*key));
      return true;
    }
    case SDL_CONTROLLERDEVICEADDED: {
      // When a pad is added `which` is a device index, but when one is removed it is an instance
      // id. The map is keyed by instance id, since indices shift as pads come and go.
      int index = e.cdevice.which;
      if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0 || !SDL_IsGameController(index)) return true;
      if (SDL_GameController* c = SDL_GameControllerOpen(index)) {
        SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        // SDL counts the opens of a pad. Closing the second one only takes that count back, so the
        // first handle stays good and `c` can still be asked for its type below.
        if (controllers.count(instance))
          SDL_GameControllerClose(c);  // already open: SDL reports pads present at start-up twice
        else
          controllers[instance] = c;
        // The labels follow the pad reported last.
        input.SetPadStyle(PadStyleOf(SDL_GameControllerGetType(c)));
      }
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      // A pad that was never opened is not in the map; the reset below runs all the same.
      if (auto it = controllers.find(e.cdevice.which); it != controllers.end()) {
        SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second));
        controllers.erase(it);
      }
      // A pulled pad must not leave the fighter walking or a button held.
      for (int s = 0; s < 2; ++s) {
        sticks[s] = glm::vec2(0.0f);
        input.Push(InputEvent::StickTo(s, sticks[s]));
      }
      // Relies on the gamepad keys being one unbroken run in Key; a button added after
      // GamepadRightTrigger would need this end moved.
      for (int k = static_cast<int>(Key::GamepadA); k <= static_cast<int>(Key::GamepadRightTrigger); ++k)
        input.Push(InputEvent::KeyRelease(static_cast<Key>(k)));
      // Left set, these would make the next pull look like a trigger already down, and its press
      // would not be sent.
      triggerDown[0] = triggerDown[1] = false;
      return true;
    }
    case SDL_WINDOWEVENT:
      // Sent for every change of size, including those the program makes itself. The event has no
      // pixel ratio, so the current one is kept.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        SetWindowSize(glm::vec2(static_cast<float>(e.window.data1), static_cast<float>(e.window.data2)), pixelRatio);
        return true;
      }
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        input.Push(InputEvent::LostFocus());
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Brings SDL's cursor into line with what Input asks for. The applied values remember what SDL was
// last told, so it is called only on a change.
void SdlInput::ApplyCursor() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  int relative = input.CursorLock() == CursorLockMode::Locked ? 1 : 0;
  // Recorded only on success, so a refused switch is tried again at the next call.
  if (relative != appliedRelative && SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE) == 0)
    appliedRelative = relative;
  int visible = input.CursorVisible() ? 1 : 0;
  if (visible != appliedVisible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    appliedVisible = visible;
  }
  glm::vec2 to;
  // TakeWarp comes first in the condition, so it is called even while the cursor is locked, when
  // no warp follows.
  if (input.TakeWarp(to) && !relative) {
    glm::vec2 screen = glm::max(input.ScreenSize(), glm::vec2(1.0f));
    glm::vec2 window = windowSize.x > 0.0f ? windowSize : screen;
    // The inverse of ToScreen: (400, 900) on a 1600x1200 screen goes back to (200, 150) in an
    // 800x600 window.
    glm::vec2 scale = window / screen;
    // The window under the pointer is preferred, then the one with the keyboard; with neither, the
    // pointer stays put.
    if (SDL_Window* focus = SDL_GetMouseFocus() ? SDL_GetMouseFocus() : SDL_GetKeyboardFocus())
      SDL_WarpMouseInWindow(focus, static_cast<int>(to.x * scale.x), static_cast<int>((screen.y - to.y) * scale.y));
  }
}

}  // namespace rb
