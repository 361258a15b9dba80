#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace rb {

void Image::SetFillAmount(float amount) {
  // A NaN (a health divided by a zero maximum) shows empty rather than poisoning the draw.
  fillAmount = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

void Image::Describe(nlohmann::json& out) const {
  Graphic::Describe(out);
  if (!sprite.empty()) out["sprite"] = sprite;
  out["fillAmount"] = fillAmount;
}

}  // namespace rb
