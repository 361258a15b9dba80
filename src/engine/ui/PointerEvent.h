// PointerEvent: what a pointer handler learns about one press, drag, release, click, enter or exit.
#pragma once

#include <glm/glm.hpp>

namespace rb {

class SceneObject;

enum class PointerEventKind { Down, Up, Click, Drag, Enter, Exit };

struct PointerEvent {
  // A touch's finger id (0 or more), or a mouse button: -1 left, -2 right, -3 middle.
  int pointerId = -1;
  glm::vec2 position{0.0f};        // screen pixels, origin at the bottom-left, y up
  glm::vec2 delta{0.0f};           // since this pointer's previous event
  glm::vec2 pressPosition{0.0f};   // where it went down
  SceneObject* pressed = nullptr;  // the element that received the pointer-down, if any
  SceneObject* hit = nullptr;      // the topmost raycast target under the pointer now, if any

  bool IsMouse() const { return pointerId < 0; }
  int MouseButton() const { return pointerId < 0 ? -1 - pointerId : -1; }
  // Buttons, sliders and dropdowns answer the left mouse button and fingers only.
  bool IsPrimary() const { return pointerId == -1 || pointerId >= 0; }
};

constexpr int MousePointerId(int button) { return -1 - button; }

}  // namespace rb
