/*
 * Stacks the children of an element by rewriting each rect's anchors, size delta and anchored
 * position, and leaves the Transforms to LayoutRect. The public Arrange measures the element and
 * places the children at once. The private one takes a size the caller already knows and can leave
 * the placing to it.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/LayoutRect.h"

namespace rb {

void LayoutGroup::Arrange() {
  if (LayoutRect* self = Object().GetComponent<LayoutRect>()) Arrange(self->Size(), true);
}

void LayoutGroup::Arrange(glm::vec2 area, bool placeChildren) {
  bool vertical = axis == LayoutAxis::Vertical;
  float cursor = vertical ? padding.top : padding.left;
  float crossFrom = vertical ? padding.left : padding.top;
  float crossSpan = vertical ? area.x - padding.left - padding.right : area.y - padding.top - padding.bottom;
  bool first = true;
  for (Transform* t : GetTransform().Children()) {
    SceneObject* child = &t->Object();
    if (!child->ActiveSelf()) continue;
    LayoutRect* r = child->GetComponent<LayoutRect>();
    if (!r) continue;
    // Children hang from the group's top-left corner; positions count right and down from it.
    glm::vec2 size = area * (r->anchorMax - r->anchorMin) + r->sizeDelta;  // r->Size(), without the walk up
    // Must come after the size is worked out: with both anchors on one point their span is zero,
    // and sizeDelta alone carries the size.
    r->anchorMin = r->anchorMax = glm::vec2(0.0f, 1.0f);
    if (stretch) {
      if (vertical)
        size.x = crossSpan;
      else
        size.y = crossSpan;
    }
    r->sizeDelta = size;
    if (!first) cursor += spacing;
    first = false;
    float along = vertical ? size.y : size.x;
    float across = vertical ? size.x : size.y;
    float crossOffset = crossFrom;
    if (align == CrossAlign::Center) crossOffset += (crossSpan - across) * 0.5f;
    if (align == CrossAlign::End) crossOffset += crossSpan - across;
    glm::vec2 topLeft = vertical ? glm::vec2(crossOffset, -cursor) : glm::vec2(cursor, -crossOffset);
    // Leads from the top-left corner to the pivot: a 100 by 40 child with a centred pivot gets
    // (50, -20).
    glm::vec2 pivotOffset(r->pivot.x * size.x, -(1.0f - r->pivot.y) * size.y);
    r->anchoredPosition = topLeft + pivotOffset;
    // Keeps WritePosition from adding an earlier Transform move to the position just computed.
    r->written = false;
    if (placeChildren) r->SyncTree();
    cursor += along;
  }
  contentLength = cursor + (vertical ? padding.bottom : padding.right);
}

}  // namespace rb
