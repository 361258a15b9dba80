// UiRect: an axis-aligned rectangle (min and max corners), in screen pixels or an element's local units.
#pragma once

#include <glm/glm.hpp>

namespace rb {

struct UiRect {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};

  glm::vec2 Size() const { return max - min; }
  float Width() const { return max.x - min.x; }
  float Height() const { return max.y - min.y; }
  glm::vec2 Center() const { return (min + max) * 0.5f; }
  // Edges count as inside, so a point on the border between two elements hits one of them.
  bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

}  // namespace rb
