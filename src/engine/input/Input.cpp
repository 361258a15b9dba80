/*
 * Turns queued input events into one steady snapshot per frame and answers key, touch, action and
 * axis queries from it. Push and Feed only store events; Update then clears last frame's edges,
 * applies what is due, copies the touches out, activates overrides and last moves the keyboard
 * ramps, which read the fresh key state. The getters combine that snapshot with the bindings, the
 * dead zone and the look inversion. In replay mode Push, SetAxisOverride and SetScreenSize go to
 * another Input or are dropped, while Feed still fills the queue here. SaveState and LoadState
 * carry held state across as JSON.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace rb {

namespace {
// Axis names match exactly, case included. A new one needs a branch in GetAxis, an entry in
// IsAxisName and a mention in the ReportUnknownAxis message, which spells the list out by hand.
constexpr std::string_view kHorizontal = "Horizontal";
constexpr std::string_view kVertical = "Vertical";
constexpr std::string_view kMouseX = "Mouse X";
constexpr std::string_view kMouseY = "Mouse Y";
constexpr std::string_view kWheel = "Mouse ScrollWheel";

// Whichever source is pushed further wins, so a resting stick does not mask the keys.
float Stronger(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }
}  // namespace

const char* TouchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began:
      return "began";
    case TouchPhase::Moved:
      return "moved";
    case TouchPhase::Stationary:
      return "stationary";
    case TouchPhase::Ended:
      return "ended";
    case TouchPhase::Canceled:
      return "canceled";
  }
  // Reached only by a value outside the enum, since each case above returns.
  return "began";
}

Input::Input() = default;

bool Input::IsAxisName(std::string_view name) {
  return name == kHorizontal || name == kVertical || name == kMouseX || name == kMouseY || name == kWheel;
}

// The size changes only here and in LoadState, so during a replay a window resize cannot disturb
// the size that the replay started from.
void Input::SetScreenSize(glm::vec2 size) {
  if (replayFeed) {
    if (divert) divert->SetScreenSize(size);
    return;
  }
  // A minimised window reports 0x0; keep a usable size so layouts never divide by zero.
  screenSize = glm::max(size, glm::vec2(1.0f));
}

bool Input::AnyKeyDown() const {
  return std::any_of(keyDown.begin(), keyDown.end(), [](bool b) { return b; }) ||
         std::any_of(buttonDown.begin(), buttonDown.end(), [](bool b) { return b; });
}

// The pointer goes into the touches vector, which Update and LoadState rebuild, so it must not be
// kept past the current frame.
const Touch* Input::FindTouch(int fingerId) const {
  for (const Touch& t : touches)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

// Each component is cut on its own and not rescaled: with a dead zone of 0.15, (0.1, 0.9) becomes
// (0, 0.9), and 0.2 stays 0.2.
glm::vec2 Input::DeadZone(glm::vec2 v) const {
  return {std::fabs(v.x) < deadZone ? 0.0f : v.x, std::fabs(v.y) < deadZone ? 0.0f : v.y};
}

void Input::SetStickDeadZone(float value) {
  // NaN has to be caught before the clamp, which would let it through; comparisons with NaN are
  // false, so DeadZone would then cut nothing.
  deadZone = std::isnan(value) ? kStickDeadZone : std::clamp(value, 0.0f, 0.9f);
}

void Input::Push(const InputEvent& event, int delayFrames) {
  if (replayFeed) {
    if (divert) divert->Push(event, delayFrames);
    return;
  }
  // A delay of 0 means the next Update and a delay of 2 the third one from now. Negative delays
  // count as 0.
  queue.push_back({event, std::max(0, delayFrames)});
}

void Input::SetAxisOverride(const std::string& name, float value, int frames) {
  if (replayFeed) {
    if (divert) divert->SetAxisOverride(name, value, frames);
    return;
  }
  // Zero or fewer frames cancels a running override instead of storing one that would never apply.
  if (frames <= 0) {
    overrides.erase(name);
    return;
  }
  // Replaces any override of the same name. The new entry starts inactive, so the axis follows the
  // devices until the next Update switches it on.
  overrides[name] = Override{value, frames};
}

void Input::BeginFrame(Engine& engine) {
  log = &engine.GetLog();
  Update(engine.GetTime().RealDeltaTime());
}

void Input::Update(double realDelta) {
  // Must come before any event is applied, because it wipes the down and up edges, the mouse
  // motion and the wheel that Apply is about to fill in.
  StartFrameState();
  // Due events in the order they were pushed; the rest wait one frame less, kept in place (in
  // order) so that a frame allocates nothing.
  applied.clear();
  // kept never passes i, so writing back cannot overwrite an entry still to be read. With delays
  // 0, 2, 0 the first and third events apply now, and the second moves to the front with delay 1.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    Queued q = queue[i];
    if (q.delay <= 0) {
      // Only queued events are recorded. The releases that FocusLost makes inside Apply are left
      // out, because replaying the FocusLost event makes them again.
      applied.push_back(q.event);
      Apply(q.event);
    } else
      queue[kept++] = {q.event, q.delay - 1};
  }
  queue.resize(kept);
  // The public list is copied after the events, so readers see this frame's phases without the
  // private endPending flag.
  touches.clear();
  for (const TouchState& s : touchStates) touches.push_back(s.touch);
  for (auto it = overrides.begin(); it != overrides.end();) {
    // An entry is dropped one Update after its count runs out, so its last frame is still served.
    // With frames = 2 it is active after the first and second Update and erased in the third.
    if (it->second.framesLeft <= 0) {
      it = overrides.erase(it);
      continue;
    }
    it->second.activeThisFrame = true;
    --it->second.framesLeft;
    ++it;
  }
  // Runs last because the ramps aim at the keys and actions as they stand after this frame's
  // events. A negative delta counts as no time passed, or the ramps would run backwards.
  UpdateAxes(static_cast<float>(std::max(0.0, realDelta)));
}

void Input::StartFrameState() {
  keyDown.fill(false);
  keyUp.fill(false);
  buttonDown.fill(false);
  buttonUp.fill(false);
  mouseDelta = glm::vec2(0.0f);
  wheel = 0.0f;
  // Finished touches go first, before pending ends are turned into Ended below; the other way
  // round, those would be erased unseen. A tap that starts and ends within frame 1 reads Began in
  // frame 1, Ended in frame 2, and is gone in frame 3.
  std::erase_if(touchStates, [](const TouchState& s) {
    return s.touch.phase == TouchPhase::Ended || s.touch.phase == TouchPhase::Canceled;
  });
  for (TouchState& s : touchStates) {
    s.touch.deltaPosition = glm::vec2(0.0f);
    if (s.endPending) {
      s.endPending = false;
      s.touch.phase = TouchPhase::Ended;
    } else {
      // Assumed until a TouchMove in this frame says otherwise.
      s.touch.phase = TouchPhase::Stationary;
    }
  }
}

// Remembers the device behind the latest deliberate use. Releases fall to the default case, so
// letting go of a key does not change the answer.
void Input::NoteDevice(const InputEvent& e) {
  switch (e.type) {
    case InputEvent::Type::KeyDown:
      // Pad buttons arrive as ordinary KeyDown events and are told apart by their range, which
      // relies on the gamepad keys being contiguous in Key.
      lastDevice = e.key >= Key::GamepadA && e.key <= Key::GamepadRightTrigger ? InputDevice::Gamepad
                                                                               : InputDevice::KeyboardMouse;
      break;
    case InputEvent::Type::MouseButtonDown:
    case InputEvent::Type::Wheel:
      lastDevice = InputDevice::KeyboardMouse;
      break;
    case InputEvent::Type::MouseMove:
      // A move event without motion still updates the position in Apply, but does not count as the
      // player using the mouse.
      if (e.delta != glm::vec2(0.0f)) lastDevice = InputDevice::KeyboardMouse;
      break;
    case InputEvent::Type::TouchDown:
      lastDevice = InputDevice::Touch;
      break;
    case InputEvent::Type::Stick:
      // A resting stick reports small values; only a push counts as using the pad.
      if (glm::length(e.position) > 0.5f) lastDevice = InputDevice::Gamepad;
      break;
    default:
      break;
  }
}

void Input::Apply(const InputEvent& e) {
  // Finds the finger's live touch only. One that has ended, or is waiting to, is passed over, so a
  // finger that taps twice within a frame gets a second entry instead of reviving the first.
  auto findTouch = [this](int finger) -> TouchState* {
    for (TouchState& s : touchStates)
      if (s.touch.fingerId == finger && s.touch.phase != TouchPhase::Ended && s.touch.phase != TouchPhase::Canceled &&
          !s.endPending)
        return &s;
    return nullptr;
  };
  NoteDevice(e);
  switch (e.type) {
    case InputEvent::Type::KeyDown:
      // The Held test drops repeated downs for a key that is already held, so keyDown marks only
      // the real transition.
      if (e.key != Key::None && !Held(e.key)) {
        keyHeld[Index(e.key)] = true;
        keyDown[Index(e.key)] = true;
      }
      break;
    case InputEvent::Type::KeyUp:
      // Leaves keyDown alone: a key pressed and released within one frame reads both down and up,
      // while Held is already false. Code that polls only Held misses such a tap.
      if (e.key != Key::None && Held(e.key)) {
        keyHeld[Index(e.key)] = false;
        keyUp[Index(e.key)] = true;
      }
      break;
    case InputEvent::Type::MouseMove:
      mousePosition = e.position;
      // Motion adds up over the frame's move events, while the position is simply the latest.
      mouseDelta += e.delta;
      mousePresent = true;
      break;
    case InputEvent::Type::MouseButtonDown:
      if (ValidButton(e.button) && !buttonHeld[static_cast<std::size_t>(e.button)]) {
        buttonHeld[static_cast<std::size_t>(e.button)] = true;
        buttonDown[static_cast<std::size_t>(e.button)] = true;
      }
      break;
    case InputEvent::Type::MouseButtonUp:
      if (ValidButton(e.button) && buttonHeld[static_cast<std::size_t>(e.button)]) {
        buttonHeld[static_cast<std::size_t>(e.button)] = false;
        buttonUp[static_cast<std::size_t>(e.button)] = true;
      }
      break;
    case InputEvent::Type::Wheel:
      if (std::isfinite(e.amount)) wheel += e.amount;
      break;
    case InputEvent::Type::TouchDown:
      if (TouchState* s = findTouch(e.finger)) {
        // A second "down" for a finger that is down: the backend missed its "up"; treat it as a move.
        s->touch.deltaPosition += e.position - s->touch.position;
        s->touch.position = e.position;
        // Began survives a move in the same frame, so the game does not miss the start of the
        // touch; the motion still shows in deltaPosition.
        if (s->touch.phase != TouchPhase::Began) s->touch.phase = TouchPhase::Moved;
      } else {
        touchStates.push_back({Touch{e.finger, e.position, glm::vec2(0.0f), TouchPhase::Began}});
      }
      break;
    case InputEvent::Type::TouchMove:
      if (TouchState* s = findTouch(e.finger)) {
        s->touch.deltaPosition += e.position - s->touch.position;
        s->touch.position = e.position;
        if (s->touch.phase != TouchPhase::Began) s->touch.phase = TouchPhase::Moved;
      }
      break;
    case InputEvent::Type::TouchUp:
    case InputEvent::Type::TouchCancel:
      // An up or cancel for a finger without a live touch is ignored. A cancel also leaves the
      // last known position in place, while an up moves the touch to where the finger lifted.
      if (TouchState* s = findTouch(e.finger)) {
        if (e.type == InputEvent::Type::TouchUp) {
          s->touch.deltaPosition += e.position - s->touch.position;
          s->touch.position = e.position;
        }
        TouchPhase end = e.type == InputEvent::Type::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
        if (s->touch.phase == TouchPhase::Began)
          s->endPending = true;  // the began must be seen first
        else
          s->touch.phase = end;
      }
      break;
    case InputEvent::Type::Stick:
      // Other stick numbers are ignored. The value stays until the next Stick event, since
      // StartFrameState does not reset it, and is stored before the dead zone so that a changed
      // setting takes effect at once.
      if (e.stick == 0 || e.stick == 1)
        sticks[static_cast<std::size_t>(e.stick)] = glm::clamp(e.position, glm::vec2(-1.0f), glm::vec2(1.0f));
      break;
    case InputEvent::Type::FocusLost:
      // Goes through Apply instead of clearing the arrays, so that the game also sees the up edges
      // for whatever was held.
      for (int k = 1; k < kKeyCount; ++k)
        if (keyHeld[static_cast<std::size_t>(k)]) Apply(InputEvent::KeyRelease(static_cast<Key>(k)));
      for (int b = 0; b < kMouseButtons; ++b)
        if (buttonHeld[static_cast<std::size_t>(b)]) Apply(InputEvent::ButtonRelease(b));
      for (TouchState& s : touchStates)
        if (s.touch.phase != TouchPhase::Ended && s.touch.phase != TouchPhase::Canceled) {
          if (s.touch.phase == TouchPhase::Began)
            s.endPending = true;
          else
            s.touch.phase = TouchPhase::Canceled;
        }
      sticks = {glm::vec2(0.0f), glm::vec2(0.0f)};
      break;
  }
}

// Gives -1, 0 or 1; opposite directions held together cancel out to 0. Suppressed actions make
// GetAction false, but the arrows are read directly and still count.
float Input::KeyTarget(InputAction plus, Key plusArrow, InputAction minus, Key minusArrow) const {
  // The arrow keys walk too, whatever the bindings say.
  float t = 0.0f;
  if (GetAction(plus) || Held(plusArrow)) t += 1.0f;
  if (GetAction(minus) || Held(minusArrow)) t -= 1.0f;
  return t;
}

// Answers one binding for one phase, using the same state as the public getters. An unset binding
// reads false in each phase.
bool Input::Is(const Binding& b, Phase phase) const {
  switch (b.source) {
    case Binding::Source::Key:
      return phase == Phase::Held ? Held(b.key) : phase == Phase::Down ? GetKeyDown(b.key) : GetKeyUp(b.key);
    case Binding::Source::Mouse:
      return phase == Phase::Held   ? GetMouseButton(b.code)
             : phase == Phase::Down ? GetMouseButtonDown(b.code)
                                    : GetMouseButtonUp(b.code);
    case Binding::Source::Wheel:
      // A wheel turn is a press that lasts its frame.
      return phase != Phase::Up && (b.code > 0 ? wheel > 0.0f : wheel < 0.0f);
    case Binding::Source::None:
      break;
  }
  return false;
}

bool Input::ActionIs(InputAction action, Phase phase) const {
  if (actionsSuppressed) return false;
  return Is(bindings.Get(action, BindingDevice::KeyboardMouse), phase) ||
         Is(bindings.Get(action, BindingDevice::Pad), phase);
}

// Moves toward the target at a fixed speed without overshooting it, so a full push from rest takes
// a third of a second. With value 0.5, target -1 and dt 0.1, the value snaps to 0, the step is
// 0.3, and the result is -0.3.
float Input::Ramp(float value, float target, float dt) {
  // Reversing snaps through zero first, so turning round is immediate.
  if (target != 0.0f && value != 0.0f && (target > 0.0f) != (value > 0.0f)) value = 0.0f;
  float step = kKeyboardAxisSpeed * dt;
  if (value < target) return std::min(target, value + step);
  return std::max(target, value - step);
}

void Input::UpdateAxes(float dt) {
  horizontal = Ramp(horizontal, KeyTarget(InputAction::WalkRight, Key::Right, InputAction::WalkLeft, Key::Left), dt);
  vertical = Ramp(vertical, KeyTarget(InputAction::WalkForward, Key::Up, InputAction::WalkBack, Key::Down), dt);
}

// Leaves value untouched when it returns false. An override set since the last Update is not
// active yet and does not count.
bool Input::OverrideFor(std::string_view name, float& value) const {
  auto it = overrides.find(name);
  if (it == overrides.end() || !it->second.activeThisFrame) return false;
  value = it->second.value;
  return true;
}

void Input::ReportUnknownAxis(std::string_view name) {
  // The insert fails for a name seen before, which keeps an axis polled each frame from flooding
  // the log.
  if (!reportedAxes.emplace(name).second) return;
  if (log)
    log->Error("Input: unknown axis '" + std::string(name) +
               "' (known: Horizontal, Vertical, Mouse X, Mouse Y, Mouse ScrollWheel); it reads 0");
}

// When several things go down at once, the lowest key index wins, then the lowest mouse button,
// then the wheel. Index 0 is skipped, as in the other key loops.
std::optional<Binding> Input::PressedThisFrame(BindingDevice device) const {
  for (int k = 1; k < kKeyCount; ++k) {
    Binding b = Binding::OfKey(static_cast<Key>(k));
    if (keyDown[static_cast<std::size_t>(k)] && b.IsPad() == (device == BindingDevice::Pad)) return b;
  }
  if (device == BindingDevice::Pad) return std::nullopt;
  for (int button = 0; button < kMouseButtons; ++button)
    if (buttonDown[static_cast<std::size_t>(button)]) return Binding::OfMouse(button);
  if (wheel != 0.0f) return Binding::OfWheel(wheel > 0.0f ? 1 : -1);
  return std::nullopt;
}

float Input::ZoomAxis() const {
  // Zoom in is the wheel turned up: each bound wheel turns by its notches, a held key or button a
  // steady kZoomAxisPerFrame.
  auto amount = [this](InputAction action) {
    // Both devices add up, and zooming in and out cancel. With the wheel at +2 notches and the
    // default bindings, ZoomIn gives 2 * 0.1 = 0.2 and ZoomOut is clamped to 0, so the axis reads
    // 0.2.
    float total = 0.0f;
    for (BindingDevice d : {BindingDevice::KeyboardMouse, BindingDevice::Pad}) {
      const Binding& b = bindings.Get(action, d);
      if (b.source == Binding::Source::Wheel)
        total += std::max(0.0f, wheel * static_cast<float>(b.code)) * kWheelAxisPerNotch;
      else if (Is(b, Phase::Held))
        total += kZoomAxisPerFrame;
    }
    return total;
  };
  return amount(InputAction::ZoomIn) - amount(InputAction::ZoomOut);
}

float Input::GetAxis(std::string_view name) {
  float v = 0.0f;
  // An override is returned as it stands, before scaling, inversion or dead zone, and even for a
  // name that is not an axis.
  if (OverrideFor(name, v)) return v;
  glm::vec2 left = LeftStick();
  glm::vec2 right = RightStick();
  if (name == kHorizontal) return Stronger(horizontal, left.x);
  if (name == kVertical) return Stronger(vertical, left.y);
  // Mouse motion is a distance per frame and the stick a position, and they are summed: 10 pixels
  // with the stick at rest read 1.0. Inversion applies to the sum, so it covers both.
  if (name == kMouseX) return (mouseDelta.x * kMouseAxisPerPixel + right.x) * (invertX ? -1.0f : 1.0f);
  if (name == kMouseY) return (mouseDelta.y * kMouseAxisPerPixel + right.y) * (invertY ? -1.0f : 1.0f);
  if (name == kWheel) return ZoomAxis();
  ReportUnknownAxis(name);
  return 0.0f;
}

float Input::GetAxisRaw(std::string_view name) {
  float v = 0.0f;
  if (OverrideFor(name, v)) return v;
  if (name == kHorizontal)
    return Stronger(KeyTarget(InputAction::WalkRight, Key::Right, InputAction::WalkLeft, Key::Left), LeftStick().x);
  if (name == kVertical)
    return Stronger(KeyTarget(InputAction::WalkForward, Key::Up, InputAction::WalkBack, Key::Down), LeftStick().y);
  // Only the walk axes have a ramp to leave out; the mouse and wheel axes read the same in both
  // getters.
  if (IsAxisName(name)) return GetAxis(name);
  ReportUnknownAxis(name);
  return 0.0f;
}

}  // namespace rb

namespace rb {

std::vector<std::pair<std::string, float>> Input::ActiveOverrides() const {
  std::vector<std::pair<std::string, float>> out;
  // Includes overrides in their last frame, whose framesLeft is already 0. Going by framesLeft
  // instead would lose them from a recording.
  for (const auto& [name, o] : overrides)
    if (o.activeThisFrame) out.emplace_back(name, o.value);
  return out;
}

void Input::SetReplayFeed(bool on, Input* divertTo) {
  replayFeed = on;
  // The pointer is not owned and is called through while the mode is on, so the other Input must
  // outlive it. Turning the mode off drops the pointer.
  divert = on ? divertTo : nullptr;
}

namespace {
nlohmann::json Vec(glm::vec2 v) { return nlohmann::json::array({v.x, v.y}); }
// Accepts exactly two numbers and leaves out unchanged otherwise.
bool ReadVec(const nlohmann::json& j, glm::vec2& out) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>()};
  return true;
}
}  // namespace

// The queue and the overrides stay out: a replay feeds every event and override as it was applied.
nlohmann::json Input::SaveState() const {
  // Keys, phases and the cursor mode are written as enum numbers, so reordering those enums
  // changes the meaning of states already saved. Down and up edges are not written; LoadState
  // clears them.
  nlohmann::json keys = nlohmann::json::array(), buttons = nlohmann::json::array(), fingers = nlohmann::json::array();
  for (int k = 1; k < kKeyCount; ++k)
    if (keyHeld[static_cast<std::size_t>(k)]) keys.push_back(k);
  for (int b = 0; b < kMouseButtons; ++b)
    if (buttonHeld[static_cast<std::size_t>(b)]) buttons.push_back(b);
  for (const TouchState& t : touchStates)
    fingers.push_back({{"finger", t.touch.fingerId},
                       {"position", Vec(t.touch.position)},
                       {"delta", Vec(t.touch.deltaPosition)},
                       {"phase", static_cast<int>(t.touch.phase)},
                       {"endPending", t.endPending}});
  return {{"keys", keys},
          {"buttons", buttons},
          {"mouse", Vec(mousePosition)},
          {"mousePresent", mousePresent},
          {"touches", fingers},
          {"sticks", {Vec(sticks[0]), Vec(sticks[1])}},
          {"horizontal", horizontal},
          {"vertical", vertical},
          {"cursorVisible", cursorVisible},
          {"cursorLock", static_cast<int>(cursorLock)},
          {"screen", Vec(screenSize)},
          // How presses turn into play: a replay watched after the player rebound a key or inverted the look
          // must still play as it was recorded.
          {"bindings", bindings.ToJson()},
          {"deadZone", deadZone},
          {"invertX", invertX},
          {"invertY", invertY}};
}

// Reads into locals first: each return of false comes before the first member is assigned, so a
// rejected field does not leave a half-loaded mix.
bool Input::LoadState(const nlohmann::json& j, std::string& error) {
  auto fail = [&error](const char* field) {
    error = std::string("input state: bad or missing field '") + field + "'";
    return false;
  };
  if (!j.is_object()) return fail("input");
  std::array<bool, kKeyCount> held{};
  if (!j.contains("keys") || !j["keys"].is_array()) return fail("keys");
  for (const auto& k : j["keys"]) {
    // The range check guards the array index on the next line.
    if (!k.is_number_integer() || k.get<int>() <= 0 || k.get<int>() >= kKeyCount) return fail("keys");
    held[k.get<std::size_t>()] = true;
  }
  std::array<bool, kMouseButtons> heldButtons{};
  if (!j.contains("buttons") || !j["buttons"].is_array()) return fail("buttons");
  for (const auto& b : j["buttons"]) {
    if (!b.is_number_integer() || !ValidButton(b.get<int>())) return fail("buttons");
    heldButtons[b.get<std::size_t>()] = true;
  }
  glm::vec2 mouse, screen, stick0, stick1;
  if (!j.contains("mouse") || !ReadVec(j["mouse"], mouse)) return fail("mouse");
  if (!j.contains("screen") || !ReadVec(j["screen"], screen)) return fail("screen");
  if (!j.contains("sticks") || !j["sticks"].is_array() || j["sticks"].size() != 2 || !ReadVec(j["sticks"][0], stick0) ||
      !ReadVec(j["sticks"][1], stick1))
    return fail("sticks");
  std::vector<TouchState> fingers;
  if (!j.contains("touches") || !j["touches"].is_array()) return fail("touches");
  for (const auto& t : j["touches"]) {
    TouchState s;
    // The null default makes a missing field fail the same type test as a wrong one.
    if (!t.is_object() || !t.value("finger", nlohmann::json()).is_number_integer() ||
        !ReadVec(t.value("position", nlohmann::json()), s.touch.position) ||
        !ReadVec(t.value("delta", nlohmann::json()), s.touch.deltaPosition) ||
        !t.value("phase", nlohmann::json()).is_number_integer() || t["phase"].get<int>() < 0 ||
        t["phase"].get<int>() > 4)
      return fail("touches");
    s.touch.fingerId = t["finger"].get<int>();
    s.touch.phase = static_cast<TouchPhase>(t["phase"].get<int>());
    s.endPending = t.value("endPending", false);
    fingers.push_back(s);
  }
  for (const char* f : {"horizontal", "vertical"})
    if (!j.contains(f) || !j[f].is_number()) return fail(f);
  if (!j.contains("cursorLock") || !j["cursorLock"].is_number_integer() || j["cursorLock"].get<int>() < 0 ||
      j["cursorLock"].get<int>() > 2)
    return fail("cursorLock");
  // Saved before the bindings existed: today's keys were the only ones.
  InputBindings loadedBindings;
  if (j.contains("bindings")) {
    std::vector<std::string> problems;
    loadedBindings = InputBindings::FromJson(j["bindings"], problems);
    // FromJson tolerates bad entries and falls back to defaults, but a replay on the wrong keys
    // would play differently, so here any problem rejects the state.
    if (!problems.empty()) return fail("bindings");
  }
  if (j.contains("deadZone") && !j["deadZone"].is_number()) return fail("deadZone");
  for (const char* f : {"invertX", "invertY"})
    if (j.contains(f) && !j[f].is_boolean()) return fail(f);

  bindings = loadedBindings;
  // Goes through the setter for its clamp and NaN check. A state without this field keeps the
  // current dead zone, and likewise the current inversion below.
  if (j.contains("deadZone")) SetStickDeadZone(j["deadZone"].get<float>());
  invertX = j.value("invertX", invertX);
  invertY = j.value("invertY", invertY);
  keyHeld = held;
  buttonHeld = heldButtons;
  keyDown.fill(false);
  keyUp.fill(false);
  buttonDown.fill(false);
  buttonUp.fill(false);
  mousePosition = mouse;
  mousePresent = j.value("mousePresent", false);
  mouseDelta = glm::vec2(0.0f);
  wheel = 0.0f;
  touchStates = std::move(fingers);
  // Rebuilt here so that Touches is right at once, without waiting for an Update.
  touches.clear();
  for (const TouchState& s : touchStates) touches.push_back(s.touch);
  sticks = {stick0, stick1};
  horizontal = j["horizontal"].get<float>();
  vertical = j["vertical"].get<float>();
  cursorVisible = j.value("cursorVisible", true);
  cursorLock = static_cast<CursorLockMode>(j["cursorLock"].get<int>());
  screenSize = glm::max(screen, glm::vec2(1.0f));
  // Events and overrides waiting from before the load must not leak into the restored state.
  queue.clear();
  overrides.clear();
  applied.clear();
  return true;
}

}  // namespace rb
