// Input: the frame's view of keyboard, mouse, touch and gamepad, plus the named axes the game reads.
//
// Backends (SdlInput for a window, ScriptedInput for scenarios and tests) push InputEvents; each frame
// starts by applying the events that are due, so everything the game reads holds still for the whole frame.
// Screen positions are pixels with the origin at the bottom-left and y up, the same space as the UI.
#pragma once

#include <array>
#include <glm/glm.hpp>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/EngineModule.h"
#include "engine/input/InputBindings.h"
#include "engine/input/InputEvent.h"
#include "engine/input/Key.h"
#include "engine/input/Touch.h"

namespace rb {

class Log;

enum class CursorLockMode { None, Locked, Confined };

// The kind of device the player last used, for hints that name the right buttons.
enum class InputDevice { KeyboardMouse, Gamepad, Touch };

class Input : public EngineModule {
 public:
  static constexpr float kKeyboardAxisSpeed = 3.0f;  // units per second toward the keys' target, and back
  static constexpr float kStickDeadZone = 0.15f;     // per axis, raw beyond it (the default)
  static constexpr float kMouseAxisPerPixel = 0.1f;
  static constexpr float kWheelAxisPerNotch = 0.1f;
  static constexpr int kMouseButtons = 3;
  static constexpr float kZoomAxisPerFrame = 0.02f;  // "Mouse ScrollWheel" while a zoom key or button is held

  Input();

  // The named axes: "Horizontal", "Vertical" (WASD, arrows, left stick), "Mouse X", "Mouse Y" (mouse
  // motion and right stick), "Mouse ScrollWheel". An unknown name reads 0 and is reported once.
  float GetAxis(std::string_view name);
  float GetAxisRaw(std::string_view name);  // keys as -1, 0 or 1, without the ramp
  static bool IsAxisName(std::string_view name);

  bool GetKey(Key key) const { return Held(key); }
  bool GetKeyDown(Key key) const { return keyDown[Index(key)]; }
  bool GetKeyUp(Key key) const { return keyUp[Index(key)]; }
  bool AnyKeyDown() const;

  // 0 left, 1 right, 2 middle.
  bool GetMouseButton(int button) const { return ValidButton(button) && buttonHeld[static_cast<std::size_t>(button)]; }
  bool GetMouseButtonDown(int button) const {
    return ValidButton(button) && buttonDown[static_cast<std::size_t>(button)];
  }
  bool GetMouseButtonUp(int button) const { return ValidButton(button) && buttonUp[static_cast<std::size_t>(button)]; }
  glm::vec2 MousePosition() const { return mousePosition; }
  // Whether a mouse has reported a position yet; a phone never does, so nothing shows as hovered.
  bool MousePresent() const { return mousePresent; }
  glm::vec2 MouseDelta() const { return mouseDelta; }  // the motion counted this frame, pixels
  float ScrollDelta() const { return wheel; }          // notches this frame

  // This frame's touches, in the order their fingers went down.
  const std::vector<Touch>& Touches() const { return touches; }
  int TouchCount() const { return static_cast<int>(touches.size()); }
  const Touch* FindTouch(int fingerId) const;

  // The player's actions through their bindings (either device): held, went down, went up this frame.
  // "Horizontal" and "Vertical" follow the walk bindings (and the arrows), "Mouse ScrollWheel" the zoom ones.
  bool GetAction(InputAction a) const { return ActionIs(a, Phase::Held); }
  bool GetActionDown(InputAction a) const { return ActionIs(a, Phase::Down); }
  bool GetActionUp(InputAction a) const { return ActionIs(a, Phase::Up); }
  const InputBindings& Bindings() const { return bindings; }
  void SetBindings(const InputBindings& value) { bindings = value; }
  // While the player is choosing a new key, no action reads as pressed, so the press being bound does
  // not also attack or pause the game.
  void SetActionsSuppressed(bool on) { actionsSuppressed = on; }
  bool ActionsSuppressed() const { return actionsSuppressed; }
  PadStyle GetPadStyle() const { return padStyle; }  // the last pad connected, for its button names
  void SetPadStyle(PadStyle style) { padStyle = style; }
  // What went down this frame, for rebinding: a key, mouse button or wheel turn on the keyboard and mouse
  // side, a pad button on the pad side.
  std::optional<Binding> PressedThisFrame(BindingDevice device) const;

  glm::vec2 LeftStick() const { return DeadZone(sticks[0]); }
  glm::vec2 RightStick() const { return DeadZone(sticks[1]); }
  // The player's stick dead zone (0..0.9 of the travel, per axis) and the look axes' inversion: "Mouse X"
  // and "Mouse Y" read mirrored from both the mouse and the right stick.
  float StickDeadZone() const { return deadZone; }
  void SetStickDeadZone(float value);
  void SetLookInversion(bool x, bool y) {
    invertX = x;
    invertY = y;
  }
  bool InvertX() const { return invertX; }
  bool InvertY() const { return invertY; }

  InputDevice LastDevice() const { return lastDevice; }

  // Cursor state, applied to the window by its backend.
  bool CursorVisible() const { return cursorVisible; }
  void SetCursorVisible(bool visible) { cursorVisible = visible; }
  CursorLockMode CursorLock() const { return cursorLock; }
  void SetCursorLock(CursorLockMode mode) { cursorLock = mode; }
  // Moves the pointer now (no motion is counted); the window's backend moves the real one.
  void WarpMouse(glm::vec2 position) {
    mousePosition = position;
    warp = position;
    warpPending = true;
  }
  // The backend's side: the warp still to apply to the real pointer, once.
  bool TakeWarp(glm::vec2& position) {
    if (!warpPending) return false;
    warpPending = false;
    position = warp;
    return true;
  }

  // The screen in pixels; the window sets it, headless runs keep the 1920x1080 default or set their own.
  glm::vec2 ScreenSize() const { return screenSize; }
  void SetScreenSize(glm::vec2 size);

  // Feeding. Events apply at the start of the next frame, or `delayFrames` frames after it.
  // While a replay feeds this Input, devices and scripts reach `divertTo` instead (the replay's own
  // controls), or nothing when it is null.
  void Push(const InputEvent& event, int delayFrames = 0);
  // While a text field (the developer console) has the keyboard, the game sees no keys and no wheel
  // (the console scrolls with it); turning it on releases whatever was held, as losing focus does.
  void SetKeyboardSuppressed(bool on) {
    if (on && !keyboardSuppressed) Push(InputEvent::LostFocus());
    keyboardSuppressed = on;
  }
  bool KeyboardSuppressed() const { return keyboardSuppressed; }
  // Holds an axis at `value` for the next `frames` frames, whatever the devices say (scenarios).
  void SetAxisOverride(const std::string& name, float value, int frames);
  void ClearAxisOverrides() { overrides.clear(); }
  bool PendingEvents() const { return !queue.empty(); }

  // --- Replays -----------------------------------------------------------------------------------
  // What the last Update applied, in order, and the axis overrides it held: a frame's whole input.
  const std::vector<InputEvent>& AppliedEvents() const { return applied; }
  std::vector<std::pair<std::string, float>> ActiveOverrides() const;
  // Everything that carries over from one frame to the next (held keys, ramps, touches, queued
  // events, overrides, the screen), as JSON; LoadState puts it back exactly.
  nlohmann::json SaveState() const;
  bool LoadState(const nlohmann::json& state, std::string& error);
  // Replay mode: only Feed and FeedOverride reach this Input; Push, SetAxisOverride and SetScreenSize
  // from the window and scripts go to `divertTo`. Off with nullptr and `on` false.
  void SetReplayFeed(bool on, Input* divertTo = nullptr);
  bool ReplayFeed() const { return replayFeed; }
  void Feed(const InputEvent& event) { queue.push_back({event, 0}); }
  void FeedOverride(const std::string& name, float value) { overrides[name] = Override{value, 1}; }

  void BeginFrame(Engine& engine) override;
  // The frame step on its own: applies due events and moves the axes by `realDelta` seconds.
  void Update(double realDelta);

 private:
  struct Queued {
    InputEvent event;
    int delay;
  };
  struct Override {
    float value;
    int framesLeft;
    bool activeThisFrame = false;
  };
  struct TouchState {
    Touch touch;
    bool endPending = false;  // began and ended in one frame: reported ended in the next
  };

  static std::size_t Index(Key k) { return static_cast<std::size_t>(k); }
  static bool ValidButton(int b) { return b >= 0 && b < kMouseButtons; }
  glm::vec2 DeadZone(glm::vec2 v) const;
  bool Held(Key k) const { return keyHeld[Index(k)]; }
  void Apply(const InputEvent& e);
  void NoteDevice(const InputEvent& e);
  void StartFrameState();
  void UpdateAxes(float dt);
  enum class Phase { Held, Down, Up };
  bool Is(const Binding& b, Phase phase) const;
  bool ActionIs(InputAction action, Phase phase) const;
  float ZoomAxis() const;
  float KeyTarget(InputAction plus, Key plusArrow, InputAction minus, Key minusArrow) const;
  static float Ramp(float value, float target, float dt);
  bool OverrideFor(std::string_view name, float& value) const;
  void ReportUnknownAxis(std::string_view name);

  std::array<bool, kKeyCount> keyHeld{};
  std::array<bool, kKeyCount> keyDown{};
  std::array<bool, kKeyCount> keyUp{};
  std::array<bool, kMouseButtons> buttonHeld{};
  std::array<bool, kMouseButtons> buttonDown{};
  std::array<bool, kMouseButtons> buttonUp{};
  glm::vec2 mousePosition{0.0f};
  glm::vec2 mouseDelta{0.0f};
  bool mousePresent = false;
  float wheel = 0.0f;
  std::vector<TouchState> touchStates;
  std::vector<Touch> touches;
  std::array<glm::vec2, 2> sticks{glm::vec2(0.0f), glm::vec2(0.0f)};
  float horizontal = 0.0f;  // the keyboard ramps
  float vertical = 0.0f;
  bool cursorVisible = true;
  CursorLockMode cursorLock = CursorLockMode::None;
  glm::vec2 warp{0.0f};
  bool warpPending = false;
  glm::vec2 screenSize{1920.0f, 1080.0f};
  std::vector<Queued> queue;
  std::map<std::string, Override, std::less<>> overrides;
  std::set<std::string, std::less<>> reportedAxes;
  Log* log = nullptr;
  bool keyboardSuppressed = false;
  InputBindings bindings;
  bool actionsSuppressed = false;
  PadStyle padStyle = PadStyle::Xbox;
  float deadZone = kStickDeadZone;
  bool invertX = false;
  bool invertY = false;
  InputDevice lastDevice = InputDevice::KeyboardMouse;
  std::vector<InputEvent> applied;  // this frame's, for the replay recorder
  bool replayFeed = false;
  Input* divert = nullptr;
};

}  // namespace rb
