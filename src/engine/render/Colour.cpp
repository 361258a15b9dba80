/*
 * Converts colours between sRGB and linear light, channel by channel with alpha untouched, and
 * packs them into 32-bit values and back.
 */
#include "engine/render/Colour.h"

#include <algorithm>
#include <cmath>

namespace rb {

float SrgbToLinear(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  // The two thresholds are the same colour, 0.04045 / 12.92 = 0.00313, so a round trip takes
  // matching branches.
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float LinearToSrgb(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

glm::vec3 SrgbToLinear(const glm::vec3& c) { return {SrgbToLinear(c.r), SrgbToLinear(c.g), SrgbToLinear(c.b)}; }
glm::vec4 SrgbToLinear(const glm::vec4& c) { return {SrgbToLinear(glm::vec3(c)), c.a}; }

std::uint32_t PackColour(const glm::vec4& c) {
  // Clamping first keeps a channel from spilling into its neighbour's bits; 0.5 becomes 128.
  auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

glm::vec4 UnpackColour(std::uint32_t p) {
  return {static_cast<float>(p & 0xFF) / 255.0f, static_cast<float>((p >> 8) & 0xFF) / 255.0f,
          static_cast<float>((p >> 16) & 0xFF) / 255.0f, static_cast<float>((p >> 24) & 0xFF) / 255.0f};
}

}  // namespace rb
