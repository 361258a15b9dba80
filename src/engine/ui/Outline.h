// Outline: draws a coloured edge around the graphic of its element; switched on and off as a highlight.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"

namespace rb {

class Outline : public Behaviour {
  RB_BEHAVIOUR(Outline)
 public:
  Outline() = default;
  explicit Outline(const glm::vec4& color, glm::vec2 distance = {1.0f, -1.0f}) : color(color), distance(distance) {}

  const glm::vec4& EffectColor() const { return color; }
  void SetEffectColor(const glm::vec4& c) { color = c; }
  glm::vec2 EffectDistance() const { return distance; }  // canvas units, x right and y up
  void SetEffectDistance(glm::vec2 d) { distance = d; }
  bool UseGraphicAlpha() const { return useGraphicAlpha; }  // fade with the graphic it outlines
  void SetUseGraphicAlpha(bool v) { useGraphicAlpha = v; }

 private:
  glm::vec4 color{0.0f, 0.0f, 0.0f, 0.5f};
  glm::vec2 distance{1.0f, -1.0f};
  bool useGraphicAlpha = true;
};

}  // namespace rb
