// Paints the game's icon at build time: a round orange badge with two crossed swords, written as a PNG
// for the desktop's application menu. Usage: rb_make_icon SIZE OUT.png
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/PixelImage.h"

namespace {

// Distance from p to the segment a-b.
float SegmentDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  glm::vec2 ab = b - a;
  // t is how far along the segment p projects, 0 at a and 1 at b. Clamping it measures points
  // beyond an end from that end, so every stroke gets round caps. The two ends must differ, or
  // this divides zero by zero.
  float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - (a + t * ab));
}

// One sword from hilt to tip in unit space (0..1, y down): blade, guard, grip and pommel.
bool Sword(glm::vec2 p, glm::vec2 hilt, glm::vec2 tip, float& shade) {
  glm::vec2 along = glm::normalize(tip - hilt);
  glm::vec2 across(-along.y, along.x);
  glm::vec2 guard = hilt + along * 0.1f;
  // The wide stroke stops 0.04 before the tip, so its round cap of radius 0.032 ends 0.008 short
  // of it; the thin stroke carries on through the tip and makes the point.
  if (SegmentDistance(p, guard, tip - along * 0.04f) < 0.032f ||
      SegmentDistance(p, tip - along * 0.05f, tip) < 0.012f) {
    // The offset across the blade stays within 0.032 either way, so shade runs from 0.84 to 1.0.
    // Pixel relies on blades staying above 0.5 to tell them from the hilt parts.
    shade = 0.92f + 0.08f * glm::dot(p - guard, across) / 0.032f;  // a highlight along one edge
    return true;
  }
  // Written before the remaining tests, so shade changes even when the result is false; it means
  // something only after true.
  shade = 0.35f;
  if (SegmentDistance(p, guard - across * 0.09f, guard + across * 0.09f) < 0.024f) return true;
  if (SegmentDistance(p, hilt - along * 0.02f, guard) < 0.022f) return true;
  return glm::length(p - (hilt - along * 0.04f)) < 0.035f;
}

glm::vec4 Pixel(glm::vec2 p) {
  glm::vec2 c(0.5f);
  float r = glm::length(p - c);
  glm::vec4 out(0.0f);
  if (r < 0.47f) {
    float rim = r > 0.42f ? 0.75f : 1.0f;
    // The light fades down the badge: the factor is 1.05 at y = 0 and 0.9 at the centre.
    out = glm::vec4(glm::vec3(0.93f, 0.55f, 0.12f) * rim * (1.05f - 0.3f * p.y), 1.0f);
  }
  float shade = 0.0f;
  // The first sword to cover the point wins, so it lies on top where the two cross, and the second
  // call cannot overwrite its shade.
  if (Sword(p, {0.24f, 0.78f}, {0.78f, 0.22f}, shade) || Sword(p, {0.76f, 0.78f}, {0.22f, 0.22f}, shade)) {
    glm::vec3 steel = shade > 0.5f ? glm::vec3(0.95f, 0.96f, 0.98f) * shade : glm::vec3(0.25f, 0.16f, 0.1f);
    out = glm::vec4(steel, 1.0f);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rb_make_icon SIZE OUT.png\n");
    return 2;
  }
  // Text without a leading number gives 0, which the range check below refuses.
  int size = std::atoi(argv[1]);
  if (size < 16 || size > 1024) {
    std::fprintf(stderr, "rb_make_icon: bad SIZE '%s' (16 to 1024)\n", argv[1]);
    return 2;
  }
  rb::PixelImage image(size, size);
  auto& bytes = image.Bytes();
  constexpr int kSamples = 4;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      glm::vec4 sum(0.0f);
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples sit at the centres of a 4 by 4 grid inside the pixel, at offsets 0.125, 0.375,
          // 0.625 and 0.875.
          glm::vec2 p((static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples) / static_cast<float>(size),
                      (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) / static_cast<float>(size));
          glm::vec4 c = Pixel(p);
          // Colour is weighted by alpha so that the black of empty samples does not darken the
          // edge. With 8 of 16 samples covered, the sum averages to half the colour at alpha 0.5,
          // and dividing by alpha restores the full colour.
          sum += glm::vec4(glm::vec3(c) * c.a, c.a);
        }
      sum /= static_cast<float>(kSamples * kSamples);
      glm::vec3 colour = sum.a > 0.0f ? glm::vec3(sum) / sum.a : glm::vec3(0.0f);  // straight alpha in the file
      std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4;
      for (int k = 0; k < 3; ++k)
        bytes[i + k] = static_cast<std::uint8_t>(std::clamp(colour[k], 0.0f, 1.0f) * 255.0f + 0.5f);
      bytes[i + 3] = static_cast<std::uint8_t>(std::clamp(sum.a, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
  std::string error;
  if (!image.SavePng(argv[2], error)) {
    std::fprintf(stderr, "rb_make_icon: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
