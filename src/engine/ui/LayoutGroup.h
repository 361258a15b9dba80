// LayoutGroup: stacks the active children of its element one after another, vertically from the top or
// horizontally from the left, with padding and spacing; optionally stretches them across.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"

namespace rb {

enum class LayoutAxis { Vertical, Horizontal };
enum class CrossAlign { Start, Center, End };  // left/centre/right for a column, top/centre/bottom for a row

struct LayoutPadding {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
};

class LayoutGroup final : public Behaviour {
  RB_BEHAVIOUR(LayoutGroup)
 public:
  explicit LayoutGroup(LayoutAxis axis = LayoutAxis::Vertical, float spacing = 0.0f) : axis(axis), spacing(spacing) {}

  LayoutAxis Axis() const { return axis; }
  void SetAxis(LayoutAxis a) { axis = a; }
  float Spacing() const { return spacing; }
  void SetSpacing(float s) { spacing = s; }
  const LayoutPadding& Padding() const { return padding; }
  void SetPadding(const LayoutPadding& p) { padding = p; }
  CrossAlign Alignment() const { return align; }
  void SetAlignment(CrossAlign a) { align = a; }
  // Children take the whole width of a column (or height of a row), less the padding.
  bool StretchAcross() const { return stretch; }
  void SetStretchAcross(bool v) { stretch = v; }

  // Places the children now; every layout pass does it too.
  void Arrange();
  float ContentLength() const { return contentLength; }  // along the axis, padding included

 private:
  LayoutAxis axis;
  float spacing;
  LayoutPadding padding;
  CrossAlign align = CrossAlign::Start;
  bool stretch = false;
  float contentLength = 0.0f;

  friend class Canvas;
  // `area` is this element's own size; the layout pass places the children itself right after, so it
  // passes placeChildren = false.
  void Arrange(glm::vec2 area, bool placeChildren);
};

}  // namespace rb
