// LayoutRect: where a UI element sits inside its parent's rectangle.
//
// The anchors (fractions of the parent's rectangle, min and max corner) say what the element follows;
// the pivot (a fraction of the element's own rectangle) is the point it is placed and turned by; the
// anchored position is the pivot's offset from the anchors' reference point; the size delta is the size
// beyond the anchors' span (with point anchors it is simply the size). Units are the canvas's, which the
// Canvas scales to screen pixels. The object's Transform follows: its world position is the pivot in
// screen pixels, so code may also move an element through its Transform, and the anchored position
// follows that move.
#pragma once

#include <array>
#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/ui/UiRect.h"

namespace rb {

class Canvas;
class SceneObject;

struct RectSpec {
  glm::vec2 anchorMin{0.5f, 0.5f};
  glm::vec2 anchorMax{0.5f, 0.5f};
  glm::vec2 pivot{0.5f, 0.5f};
  glm::vec2 position{0.0f, 0.0f};  // anchored position
  glm::vec2 size{100.0f, 100.0f};  // size delta: the size itself when the anchors do not stretch

  // Fills the parent, less `inset` on every side.
  static RectSpec Stretch(float inset = 0.0f) {
    return {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {-2.0f * inset, -2.0f * inset}};
  }
  // A fixed size at one anchor point of the parent, pivot at the same fraction of itself.
  static RectSpec At(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    return {anchor, anchor, anchor, position, size};
  }
};

class LayoutRect final : public Behaviour {
  RB_BEHAVIOUR(LayoutRect)
 public:
  explicit LayoutRect(const RectSpec& rect = {});

  glm::vec2 AnchorMin() const { return anchorMin; }
  glm::vec2 AnchorMax() const { return anchorMax; }
  glm::vec2 Pivot() const { return pivot; }
  glm::vec2 SizeDelta() const { return sizeDelta; }
  glm::vec2 AnchoredPosition() const;
  void SetAnchorMin(glm::vec2 v);
  void SetAnchorMax(glm::vec2 v);
  void SetAnchors(glm::vec2 min, glm::vec2 max);
  void SetPivot(glm::vec2 v);
  void SetAnchoredPosition(glm::vec2 v);
  void SetSizeDelta(glm::vec2 v);
  void Set(const RectSpec& rect);
  // Sets the size delta so that the rectangle's own size becomes `size`, whatever the anchors span.
  void SetSize(glm::vec2 size);
  // Places this element and those below it now. Creation and every layout pass do it anyway; builders
  // call it once the component is on its object when they read positions before the scene starts.
  void Apply();

  glm::vec2 Size() const;    // in its own local units
  UiRect LocalRect() const;  // relative to the pivot, in local units
  // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
  std::array<glm::vec2, 4> ScreenCorners() const;
  UiRect ScreenRect() const;  // the corners' bounding box
  glm::vec2 ScreenCenter() const;
  // The screen point in local units relative to the pivot. False, with `local` untouched, when the
  // element is not on a canvas or is scaled to nothing.
  bool ScreenPointToLocal(glm::vec2 screenPoint, glm::vec2& local) const;
  bool Contains(glm::vec2 screenPoint) const;

  Canvas* RootCanvas() const;  // the canvas this element is drawn on, or null
  LayoutRect* ParentRect() const;

  void OnCreate() override;
  void Describe(nlohmann::json& out) const override;

 private:
  friend class Canvas;
  friend class LayoutGroup;

  bool DrivenByCanvas() const;  // the root rectangle of a canvas: its canvas sets it
  void WritePosition();         // the Transform's local position from the anchored position
  // WritePosition with the parent's size and pivot already known (the layout pass walks down with them).
  void WritePosition(glm::vec2 parentSize, glm::vec2 parentPivot);
  void SyncTree();  // positions this element and everything below it

  glm::vec2 anchorMin;
  glm::vec2 anchorMax;
  glm::vec2 pivot;
  glm::vec2 anchoredPosition;
  glm::vec2 sizeDelta;
  glm::vec2 lastWritten{0.0f};  // the local position this rect last gave its Transform
  bool written = false;
  glm::vec2 lastScreenSize{-1.0f};  // for change notification; negative until first measured
};

}  // namespace rb
