// LayoutChangeHandler: a component that wants to know when its element's rectangle changed size on
// screen (a resize, an orientation change, a new scale, or its anchors or size set anew).
#pragma once

namespace rb {

class LayoutRect;

class LayoutChangeHandler {
 public:
  virtual ~LayoutChangeHandler() = default;
  // Called after the layout pass that changed it, so every rectangle already has its new place.
  virtual void OnLayoutChanged(LayoutRect& rect) = 0;
};

}  // namespace rb
