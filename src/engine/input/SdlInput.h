// SdlInput: translates SDL events (keyboard, mouse, wheel, game controllers, fingers, window size and
// focus) into InputEvents, and applies the cursor state to SDL. The window owns one and feeds it every
// event it polls; nothing here needs a window, so tests build SDL_Events by hand.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <optional>
#include <utility>

#include "engine/input/InputBindings.h"
#include "engine/input/Key.h"

union SDL_Event;

namespace rb {

class Input;

class SdlInput {
 public:
  explicit SdlInput(Input& input);
  ~SdlInput();  // closes the controllers it opened
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // Returns true when the event was input (or a window event this class uses).
  bool Handle(const SDL_Event& event);
  static PadStyle PadStyleOf(int sdlControllerType);  // SDL_GameControllerType

  // Mouse and finger events come in window coordinates; the screen (and the UI) may use more pixels
  // on a high-density display. Sets the Input's screen size to windowSize * pixelRatio.
  void SetWindowSize(glm::vec2 windowSize, float pixelRatio = 1.0f);

  // Relative mouse mode for a locked cursor, and the cursor's visibility; cheap when nothing changed.
  void ApplyCursor();

  // Physical key positions, so WASD stays WASD on any keyboard layout.
  static std::optional<Key> KeyFromScancode(int scancode);
  static std::optional<Key> KeyFromControllerButton(int button);

 private:
  glm::vec2 ToScreen(float windowX, float windowY) const;
  int FingerId(std::int64_t touchId, std::int64_t fingerId, bool allocate);
  void ReleaseFinger(std::int64_t touchId, std::int64_t fingerId);

  Input& input;
  glm::vec2 windowSize{0.0f};
  float pixelRatio = 1.0f;
  std::map<std::pair<std::int64_t, std::int64_t>, int> fingers;
  std::map<std::int32_t, void*> controllers;  // joystick instance id -> SDL_GameController*
  glm::vec2 sticks[2] = {glm::vec2(0.0f), glm::vec2(0.0f)};
  static constexpr float kTriggerPress = 0.5f;
  static constexpr float kTriggerRelease = 0.33f;
  bool Trigger(int which, float value);  // 0 left, 1 right: a press or release of its key
  bool triggerDown[2] = {false, false};
  int appliedRelative = -1;
  int appliedVisible = -1;
};

}  // namespace rb
