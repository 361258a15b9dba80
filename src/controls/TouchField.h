// TouchField: the look area. A large, usually invisible element over which a finger swipes to turn the
// camera; it measures how far the pointer that pressed on it moved during the last frame.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/ui/PointerHandler.h"

namespace rb {

class TouchField : public Behaviour, public PointerHandler {
  RB_BEHAVIOUR(TouchField)
 public:
  // --- Fields (run time only) ---
  glm::vec2 touchDist{0.0f};   // pixels moved during the last frame; (0, 0) when not pressed
  glm::vec2 pointerOld{0.0f};  // the pointer's position as last seen, pixels
  bool isPressed = false;      // between pointer down and pointer up on the area
  int pointerId = 0;           // the press's pointer: a finger id, or negative for the mouse

  glm::vec2 GetSwipeDirection() const { return touchDist; }

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnFrame() override;
  void Describe(nlohmann::json& out) const override;
};

}  // namespace rb
