/*
 * Holds a number in a range and moves the fill and handle anchors to show it. Pointer and key
 * input both end in SetValue and so in Set, which clamps, stores, redraws and then notifies. The
 * pointer path first turns a screen position into a fraction of the drag area.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/SceneObject.h"
#include "engine/ui/LayoutRect.h"

namespace rb {

float Slider::Clamp(float v) const {
  // std::clamp needs its bounds in order, and the minimum may be set above the maximum.
  float lo = std::min(minValue, maxValue);
  float hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  return v;
}

void Slider::Set(float v, bool notify) {
  if (std::isnan(v)) return;  // keep the last good value
  v = Clamp(v);
  // Redraws even when the value stays the same, because a changed range moves its place on the
  // track.
  if (v == value) {
    UpdateVisuals();
    return;
  }
  value = v;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value);
}

void Slider::SetMinValue(float v) {
  if (!std::isfinite(v)) return;
  minValue = v;
  Set(value, true);
}

void Slider::SetMaxValue(float v) {
  if (!std::isfinite(v)) return;
  maxValue = v;
  Set(value, true);
}

void Slider::SetWholeNumbers(bool v) {
  wholeNumbers = v;
  Set(value, true);
}

float Slider::NormalizedValue() const {
  // An empty range would divide by zero.
  if (maxValue == minValue) return 0.0f;
  return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
  if (std::isnan(t)) return;
  SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::SetDirection(SliderDirection d) {
  direction = d;
  UpdateVisuals();
}

void Slider::SetFillRect(LayoutRect* rect) {
  fill = rect;
  UpdateVisuals();
}

void Slider::SetHandleRect(LayoutRect* rect) {
  handle = rect;
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  float t = NormalizedValue();
  // From here t is a place on the track, not a share of the value: 30 in 0 to 100 running right to
  // left gives 0.7, with the fill from 0.7 to 1 and the handle at 0.7.
  if (Reversed()) t = 1.0f - t;
  int axis = Horizontal() ? 0 : 1;
  if (LayoutRect* f = fill.Get()) {
    glm::vec2 mn(0.0f), mx(1.0f);
    if (Reversed())
      mn[axis] = t;
    else
      mx[axis] = t;
    f->SetAnchors(mn, mx);
  }
  if (LayoutRect* h = handle.Get()) {
    glm::vec2 mn(0.0f), mx(1.0f);
    mn[axis] = t;
    mx[axis] = t;
    h->SetAnchors(mn, mx);
  }
}

void Slider::UpdateFromPointer(const PointerEvent& e) {
  LayoutRect* area = nullptr;
  // Measures against the handle's parent, because the handle itself moves with the value.
  if (LayoutRect* h = handle.Get()) area = h->ParentRect();
  if (!area)
    if (LayoutRect* f = fill.Get()) area = f->ParentRect();
  if (!area) area = Rect();
  glm::vec2 local;
  if (!area || !area->ScreenPointToLocal(e.position, local)) return;
  UiRect r = area->LocalRect();
  int axis = Horizontal() ? 0 : 1;
  float span = r.max[axis] - r.min[axis];
  if (span <= 0.0f) return;
  float t = std::clamp((local[axis] - r.min[axis]) / span, 0.0f, 1.0f);
  // Undoes the flip made in UpdateVisuals, so the handle lands under the pointer.
  SetNormalizedValue(Reversed() ? 1.0f - t : t);
}

void Slider::OnPointerDown(const PointerEvent& e) {
  Selectable::OnPointerDown(e);
  if (IsInteractableNow() && e.IsPrimary()) UpdateFromPointer(e);
}

void Slider::OnDrag(const PointerEvent& e) {
  if (IsInteractableNow() && e.IsPrimary()) UpdateFromPointer(e);
}

bool Slider::OnMove(glm::ivec2 d) {
  int along = Horizontal() ? d.x : d.y;
  if (along == 0) return false;  // the other axis moves the focus
  // Still reports the direction as used, so the focus does not move away.
  if (!IsInteractableNow()) return true;
  float step = wholeNumbers ? 1.0f : (maxValue - minValue) * 0.1f;
  // Running right to left, a press to the right lowers the value, which moves the handle right.
  if (Reversed()) along = -along;
  SetValue(value + static_cast<float>(along) * step);
  return true;
}

void Slider::OnCreate() {
  Selectable::OnCreate();
  // The constructor stores its value unchecked; it is brought into range here without firing the
  // event.
  value = Clamp(value);
  UpdateVisuals();
}

void Slider::Describe(nlohmann::json& out) const {
  Selectable::Describe(out);
  out["value"] = value;
  out["minValue"] = minValue;
  out["maxValue"] = maxValue;
}

}  // namespace rb
