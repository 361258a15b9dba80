/*
 * Draws the icons from plain geometry and registers them as sprites. Each shape is a yes-or-no
 * test for a point in the unit square, and Paint turns the share of sample points inside it into a
 * pixel's alpha. PaintMenuIcons joins the tests into pictures, and RegisterMenuIcons hands those
 * to the renderer under their sprite names.
 */
#include "menus/MenuIcons.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace rb {

namespace {

// Coverage of a shape given as an inside test in unit coordinates (0..1, y down), 4x4 samples a pixel.
PixelImage Paint(int size, const std::function<bool(float, float)>& inside) {
  PixelImage image(size, size);
  auto& bytes = image.Bytes();
  constexpr int kSamples = 4;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int hits = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples lie at the centres of a 4x4 grid, at 0.125, 0.375, 0.625 and 0.875 of the
          // pixel. Dividing by the size makes the shapes independent of the resolution.
          float u = (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples) / static_cast<float>(size);
          float v = (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) / static_cast<float>(size);
          if (inside(u, v)) ++hits;
        }
      std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4;
      // White even where nothing is hit, so that alpha alone carries the shape.
      bytes[i] = bytes[i + 1] = bytes[i + 2] = 255;
      // Of 16 samples, 8 hits give 255 * 8 / 16 = 127 (rounded down) and 16 give 255.
      bytes[i + 3] = static_cast<std::uint8_t>(255 * hits / (kSamples * kSamples));
    }
  }
  return image;
}

bool Speaker(float u, float v) {
  if (u >= 0.12f && u <= 0.28f && v >= 0.38f && v <= 0.62f) return true;  // the box
  if (u >= 0.28f && u <= 0.5f) {                                          // the cone, widening
    // Half the cone's height: 0.12 at u = 0.28, level with the box's edges at 0.38 and 0.62,
    // growing to 0.32 at u = 0.5.
    float half = 0.12f + (u - 0.28f) / 0.22f * 0.2f;
    return std::abs(v - 0.5f) <= half;
  }
  return false;
}

bool Waves(float u, float v) {
  float dx = u - 0.5f, dy = v - 0.5f;
  // Keeps a wedge opening to the right from the centre, about 48 degrees to each side; the two
  // rings below are cut to arcs by it.
  if (dx <= 0.0f || std::abs(dy) > dx * 1.1f) return false;
  float r = std::sqrt(dx * dx + dy * dy);
  return (r >= 0.13f && r <= 0.19f) || (r >= 0.27f && r <= 0.33f);
}

bool Cross(float u, float v) {
  // Centred at 0.77 and reaching 0.15 each way, the cross starts at 0.62, clear of the cone that
  // ends at 0.5.
  float cx = u - 0.77f, cy = v - 0.5f;
  if (std::abs(cx) > 0.15f || std::abs(cy) > 0.15f) return false;
  return std::abs(cx - cy) < 0.05f || std::abs(cx + cy) < 0.05f;
}

bool Padlock(float u, float v) {
  if (u >= 0.22f && u <= 0.78f && v >= 0.45f && v <= 0.88f) {
    float kx = u - 0.5f, ky = v - 0.62f;  // the keyhole stays clear
    // The keyhole is a circle of radius 0.06 (0.0036 is its square) with a slot 0.05 wide running
    // down to 0.14 below its centre.
    return !(kx * kx + ky * ky < 0.0036f || (std::abs(kx) < 0.025f && ky > 0.0f && ky < 0.14f));
  }
  float dx = u - 0.5f, dy = v - 0.45f;
  float r = std::sqrt(dx * dx + dy * dy);
  // The ring is centred on the body's top edge, so its upper half stands on the body, spanning
  // 0.25 to 0.75 within the body's 0.22 to 0.78.
  if (v <= 0.45f) return r >= 0.16f && r <= 0.25f;  // the shackle's arch
  return false;
}

}  // namespace

std::vector<MenuIcon> PaintMenuIcons(int size) {
  // A floor of 8 pixels keeps zero and negative sizes away from the image and from the divisions
  // in Paint.
  size = std::max(size, 8);
  std::vector<MenuIcon> icons;
  icons.push_back({kSoundOnIcon, Paint(size, [](float u, float v) { return Speaker(u, v) || Waves(u, v); })});
  icons.push_back({kSoundOffIcon, Paint(size, [](float u, float v) { return Speaker(u, v) || Cross(u, v); })});
  icons.push_back({kLockIcon, Paint(size, Padlock)});
  return icons;
}

void RegisterMenuIcons(Engine& engine) {
  Renderer* renderer = engine.Service<Renderer>();
  if (!renderer) return;
  for (MenuIcon& icon : PaintMenuIcons()) renderer->RegisterSprite(icon.name, icon.picture);
}

}  // namespace rb
