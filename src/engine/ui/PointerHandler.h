// PointerHandler: implemented by a Behaviour that receives pointer events for its own element.
//
// The EventSystem finds the topmost raycast target under a pointer and walks up from it to the first
// object with an active, enabled PointerHandler: that object is the element that is pressed, and every
// active, enabled PointerHandler on it gets the press, the drags, the release and, when the release is
// over the same element, the click. Override only the hooks you need.
#pragma once

#include "engine/ui/PointerEvent.h"

namespace rb {

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnDrag(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  virtual void OnPointerClick(const PointerEvent&) {}
  virtual void OnPointerEnter(const PointerEvent&) {}  // the mouse came over the element
  virtual void OnPointerExit(const PointerEvent&) {}
};

}  // namespace rb
