/*
 * Turns pointer events on one UI element into an inside flag and an outline that follows it. Press
 * and drag run the same rectangle test, while release and disabling clear the flag. The flag
 * changes only in SetInside, which hands the same value to the outline.
 */
#include "controls/RunField.h"

#include <nlohmann/json.hpp>

#include "controls/DescribeVec.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/Outline.h"

namespace rb {

void RunField::OnCreate() {
  fieldRectTransform = Object().GetComponent<LayoutRect>();
  runFieldOutline = Object().GetComponent<Outline>();
}

void RunField::OnDisable() { SetInside(false); }

void RunField::OnPointerDown(const PointerEvent& e) { OnDrag(e); }

void RunField::OnDrag(const PointerEvent& e) {
  // A screen-space overlay: the rectangle is tested in screen pixels, no camera involved.
  const LayoutRect* rect = fieldRectTransform.Get();
  // A missing rectangle counts as outside, and a finger that slides out and back in sets the flag
  // again.
  SetInside(rect && rect->Contains(e.position));
}

void RunField::OnPointerUp(const PointerEvent&) { SetInside(false); }

void RunField::SetInside(bool inside) {
  inRunField = inside;
  if (Outline* outline = runFieldOutline.Get()) outline->SetEnabled(inside);
}

void RunField::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["InRunField"] = inRunField;
  out["fieldRectTransform"] = DescribeRef(fieldRectTransform);
  out["runFieldOutline"] = DescribeRef(runFieldOutline);
}

}  // namespace rb
