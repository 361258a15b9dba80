#include "controls/TouchField.h"

#include <nlohmann/json.hpp>

#include "controls/DescribeVec.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace rb {

void TouchField::OnPointerDown(const PointerEvent& e) {
  isPressed = true;
  pointerOld = e.position;
  pointerId = e.pointerId;
}

void TouchField::OnPointerUp(const PointerEvent&) {
  isPressed = false;
  touchDist = glm::vec2(0.0f);
}

void TouchField::OnFrame() {
  if (!isPressed) {
    touchDist = glm::vec2(0.0f);
    return;
  }
  glm::vec2 p = pointerOld;
  if (const Input* input = GetEngine().Service<Input>()) {
    if (pointerId < 0) {
      p = input->MousePosition();
    } else if (const Touch* touch = input->FindTouch(pointerId)) {
      // The finger is looked up by its id: after another finger lifts, the list's order no longer
      // matches the ids, and indexing it would follow the wrong finger or jump to the mouse.
      p = touch->position;
    }
    // A finger missing from this frame's list has not moved as far as we know.
  }
  touchDist = p - pointerOld;
  pointerOld = p;
}

void TouchField::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["touchDist"] = controls::Vec(touchDist);
  out["pointerOld"] = controls::Vec(pointerOld);
  out["isPressed"] = isPressed;
  out["pointerId"] = pointerId;
}

}  // namespace rb
