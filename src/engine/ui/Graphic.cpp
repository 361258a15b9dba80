/*
 * Finds the rectangle on a drawable element's own object, and describes its base colour without
 * the tint.
 */
#include "engine/ui/Graphic.h"

#include <nlohmann/json.hpp>

#include "engine/core/SceneObject.h"
#include "engine/ui/LayoutRect.h"

namespace rb {

LayoutRect* Graphic::Rect() const { return Object().GetComponent<LayoutRect>(); }

void Graphic::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["color"] = {color.r, color.g, color.b, color.a};
}

}  // namespace rb
