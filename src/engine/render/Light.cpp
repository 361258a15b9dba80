/*
 * Keeps the sun's heading in its object's rotation and holds the fog and shadow settings within
 * usable ranges.
 */
#include "engine/render/Light.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace rb {

glm::vec3 Light::Direction() const { return glm::normalize(GetTransform().Forward()); }

void Light::SetDirection(const glm::vec3& towards) {
  // A vector this short has no heading, so the rotation stays as it was.
  if (glm::length(towards) < 1e-6f) return;
  glm::vec3 d = glm::normalize(towards);
  // Straight down has no unique heading: pick one rather than a degenerate rotation.
  glm::vec3 up = std::abs(d.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  GetTransform().SetRotation(LookRotation(d, up));
}

void Light::SetFog(const glm::vec3& srgb, float start, float end) {
  fogColour = srgb;
  fogStart = std::max(start, 0.0f);
  fogEnd = std::max(end, 0.0f);
  // Start 40 with end 30 gives end 40.01; an end of 0 stays 0.
  if (fogEnd > 0.0f && fogEnd <= fogStart) fogEnd = fogStart + 0.01f;
}

void Light::SetShadowDistance(float metres) { shadowDistance = std::max(metres, 1.0f); }

// Null when the scene has no active, enabled light.
Light* Light::FindSun(const Scene& scene) {
  for (Light* l : scene.Kept<Light>())
    if (l->IsActiveAndEnabled()) return l;
  return nullptr;
}

}  // namespace rb
