// Graphic: something the UI draws on its element (an image, a text). It has a colour, a tint that a
// Selectable driving it sets (so the game's own colour survives hover and press), and a raycast flag:
// raycast targets are what pointers hit, and they block whatever lies beneath them.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"

namespace rb {

class LayoutRect;

class Graphic : public Behaviour {
 public:
  const glm::vec4& Color() const { return color; }
  void SetColor(const glm::vec4& c) { color = c; }
  const glm::vec4& Tint() const { return tint; }
  void SetTint(const glm::vec4& t) { tint = t; }
  glm::vec4 DisplayedColor() const { return color * tint; }
  bool RaycastTarget() const { return raycastTarget; }
  void SetRaycastTarget(bool value) { raycastTarget = value; }

  LayoutRect* Rect() const;  // the element's rectangle, on the same object
  void Describe(nlohmann::json& out) const override;

 private:
  glm::vec4 color{1.0f};
  glm::vec4 tint{1.0f};
  bool raycastTarget = true;
};

}  // namespace rb
