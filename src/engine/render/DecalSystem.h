// DecalSystem: the scene's flat marks on surfaces (blood on the floor), each a soft irregular splat
// that lives a while and then fades. Reach it with scene.System<DecalSystem>().
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/core/SceneSystem.h"

namespace rb {

class Scene;

struct Decal {
  glm::vec3 position{0.0f};
  glm::vec3 normal{0.0f, 1.0f, 0.0f};           // the surface it lies on
  float size = 0.5f;                            // across, metres
  float rotation = 0.0f;                        // about the normal, radians
  glm::vec4 colour{0.45f, 0.02f, 0.03f, 0.9f};  // sRGB with alpha
  double born = 0.0;                            // game time
  float lifetime = 20.0f;                       // seconds fully visible and fading together
  float fadeSeconds = 4.0f;                     // the last part of the lifetime fades out
  float seed = 0.0f;                            // shapes the splat's outline
};

class DecalSystem : public SceneSystem {
 public:
  static constexpr int kPhaseOrder = SystemOrder::kDecals;
  explicit DecalSystem(Scene& scene);

  static constexpr std::size_t kDefaultLimit = 256;

  // Adds a splat with a random turn and outline; the oldest goes when the limit is reached.
  Decal& Add(const glm::vec3& position, float size, const glm::vec4& colour, float lifetime = 20.0f,
             const glm::vec3& normal = glm::vec3(0, 1, 0));
  void Clear() { decals.clear(); }
  void SetLimit(std::size_t value);
  // Every decal older than the newest `keep` that is not fading yet starts fading now, gone in
  // `seconds`: a pool with a cap whose oldest marks fade out instead of vanishing.
  void FadeOldest(std::size_t keep, float seconds);
  std::size_t Limit() const { return limit; }

  const std::vector<Decal>& Decals() const { return decals; }
  // 0 to 1: how much of a decal shows at game time `now`.
  static float Opacity(const Decal& decal, double now);

  void EndFrame() override;  // drops the decals that have faded

 private:
  Scene& scene;
  std::vector<Decal> decals;
  std::size_t limit = kDefaultLimit;
  std::minstd_rand rng{4242u};  // its own: decals must not shift the game's random sequence
};

}  // namespace rb
