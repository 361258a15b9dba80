// Touch: one finger on the screen in the current frame.
#pragma once

#include <glm/glm.hpp>

namespace rb {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;               // small and reused: the lowest id free when the finger went down
  glm::vec2 position{0.0f};       // screen pixels, origin at the bottom-left, y up
  glm::vec2 deltaPosition{0.0f};  // moved since the previous frame
  TouchPhase phase = TouchPhase::Began;
};

const char* TouchPhaseName(TouchPhase phase);  // "began", "moved", "stationary", "ended", "canceled"

}  // namespace rb
