// ScreenRect: a rectangle in screen pixels, from the top-left corner, y down.
#pragma once

#include <glm/glm.hpp>

namespace rb {

struct ScreenRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  glm::vec2 Min() const { return {x, y}; }
  glm::vec2 Max() const { return {x + width, y + height}; }
  glm::vec2 Centre() const { return {x + width * 0.5f, y + height * 0.5f}; }
  bool Contains(const glm::vec2& p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
};

}  // namespace rb
