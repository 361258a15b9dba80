// Image: a coloured rectangle, optionally with a sprite, optionally drawn only up to a fill amount
// (health bars, cooldown rings).
#pragma once

#include <string>

#include "engine/ui/Graphic.h"

namespace rb {

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
  RB_BEHAVIOUR(Image)
 public:
  Image() = default;
  explicit Image(const glm::vec4& color, std::string sprite = {}) : sprite(std::move(sprite)) { SetColor(color); }

  const std::string& Sprite() const { return sprite; }
  void SetSprite(std::string name) { sprite = std::move(name); }
  ImageType Type() const { return type; }
  void SetType(ImageType t) { type = t; }
  FillMethod Method() const { return method; }
  void SetFillMethod(FillMethod m) { method = m; }
  // Filling starts at the left (horizontal), bottom (vertical) or top going clockwise (radial);
  // from the end starts at the right, top, or goes counter-clockwise.
  bool FillFromEnd() const { return fillFromEnd; }
  void SetFillFromEnd(bool value) { fillFromEnd = value; }
  // 0 to 1; values outside are held at the nearest end (a health above the maximum shows full).
  float FillAmount() const { return fillAmount; }
  void SetFillAmount(float amount);

  void Describe(nlohmann::json& out) const override;

 private:
  std::string sprite;
  ImageType type = ImageType::Simple;
  FillMethod method = FillMethod::Horizontal;
  bool fillFromEnd = false;
  float fillAmount = 1.0f;
};

}  // namespace rb
