/*
 * Keeps the scene's decals in one list ordered by age, and works out their fading from game time
 * rather than storing an opacity. Add appends at the back and trims the front, and EndFrame
 * removes the expired without reordering. SetLimit and FadeOldest rely on that order to find the
 * oldest.
 */
#include "engine/render/DecalSystem.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace rb {

DecalSystem::DecalSystem(Scene& s) : scene(s) {}

Decal& DecalSystem::Add(const glm::vec3& position, float size, const glm::vec4& colour, float lifetime,
                        const glm::vec3& normal) {
  // Makes room for one more: with 256 held and a limit of 256, one goes.
  if (decals.size() >= limit)
    decals.erase(decals.begin(), decals.begin() + static_cast<std::ptrdiff_t>(decals.size() - limit + 1));
  if (decals.capacity() < limit) decals.reserve(limit);  // room for the cap at once, not a regrowth per few splats
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  Decal d;
  d.position = position;
  d.normal = glm::length(normal) > 1e-6f ? glm::normalize(normal) : glm::vec3(0, 1, 0);
  d.size = std::max(size, 0.01f);
  d.rotation = unit(rng) * 6.2831853f;
  d.colour = colour;
  d.born = scene.GetEngine().GetTime().GameTime();
  d.lifetime = std::max(lifetime, 0.0f);
  // Short-lived decals fade for half their life: 6 seconds gives 3, while 20 gives the full 4.
  d.fadeSeconds = std::min(4.0f, d.lifetime * 0.5f);
  d.seed = unit(rng) * 100.0f;
  decals.push_back(d);
  return decals.back();
}

void DecalSystem::SetLimit(std::size_t value) {
  limit = std::max<std::size_t>(value, 1);
  if (decals.size() > limit)
    decals.erase(decals.begin(), decals.begin() + static_cast<std::ptrdiff_t>(decals.size() - limit));
}

float DecalSystem::Opacity(const Decal& d, double now) {
  double age = now - d.born;
  if (age < 0.0 || age >= d.lifetime) return age < 0.0 ? 1.0f : 0.0f;
  double left = d.lifetime - age;
  if (d.fadeSeconds <= 0.0f || left >= d.fadeSeconds) return 1.0f;
  return static_cast<float>(left / d.fadeSeconds);
}

void DecalSystem::EndFrame() {
  double now = scene.GetEngine().GetTime().GameTime();
  // The same bound at which Opacity reaches 0, so nothing visible is dropped.
  std::erase_if(decals, [now](const Decal& d) { return now - d.born >= d.lifetime; });
}

void DecalSystem::FadeOldest(std::size_t keep, float seconds) {
  if (decals.size() <= keep) return;
  const double now = scene.GetEngine().GetTime().GameTime();
  const std::size_t old = decals.size() - keep;  // oldest first in the list
  for (std::size_t i = 0; i < old; ++i) {
    Decal& d = decals[i];
    const double end = now + seconds;
    // Without this check a decal about to expire would have its life lengthened.
    if (d.born + d.lifetime <= end) continue;  // already on its way out
    d.lifetime = static_cast<float>(end - d.born);
    d.fadeSeconds = std::min(d.lifetime, seconds);
  }
}

}  // namespace rb
