// Colour helpers: colours are written as sRGB (as an artist picks them) and lit in linear space.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>

namespace rb {

// 0xRRGGBB to an opaque sRGB colour.
constexpr glm::vec4 Rgb(std::uint32_t hex, float alpha = 1.0f) {
  return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
          static_cast<float>(hex & 0xFF) / 255.0f, alpha};
}

float SrgbToLinear(float c);
float LinearToSrgb(float c);
glm::vec3 SrgbToLinear(const glm::vec3& c);
glm::vec4 SrgbToLinear(const glm::vec4& c);  // alpha stays as it is

// RGBA bytes packed little-end first (R in the low byte), as vertex colours are stored.
std::uint32_t PackColour(const glm::vec4& c);
glm::vec4 UnpackColour(std::uint32_t packed);

}  // namespace rb
