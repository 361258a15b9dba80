// ParticleSystem: round billboards drawn in one batch. Two ways to use it:
// - a list: any behaviour fills Particles() each frame (the blood spray simulates its own drops);
// - an emitter: SetEmitter, then Play or Burst; it spawns, moves, fades and removes its particles.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "engine/core/Behaviour.h"

namespace rb {

struct Particle {
  glm::vec3 position{0.0f};  // world space
  glm::vec4 colour{1.0f};    // sRGB with alpha
  float size = 0.1f;         // diameter in metres
};

struct ParticleEmitterSettings {
  float rate = 0.0f;                     // particles per second while playing (before the quality multiplier)
  float lifetime = 1.5f;                 // seconds
  float lifetimeSpread = 0.5f;           // each particle lives lifetime +- up to this
  glm::vec3 velocity{0.0f, 4.0f, 0.0f};  // in the object's space
  float velocitySpread = 2.0f;           // a random push of up to this many m/s in any direction
  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  float drag = 0.5f;         // fraction of speed lost per second
  float spawnRadius = 0.2f;  // around the object's position
  float startSize = 0.12f;
  float endSize = 0.0f;
  std::vector<glm::vec4> colours{{1.0f, 0.85f, 0.3f, 1.0f}};  // each particle picks one (sRGB)
  float fadeOut = 0.3f;                                       // the last fraction of its life fades the alpha to 0
  int maxParticles = 600;

  // Ready-made looks: bright paper bits tumbling down over a winner; hot sparks (draw them additive).
  static ParticleEmitterSettings Confetti();
  static ParticleEmitterSettings Sparks();
};

class ParticleSystem : public Behaviour {
  RB_BEHAVIOUR(ParticleSystem)
 public:
  // The list drawn this frame. In emitter mode the emitter rewrites it every frame.
  std::vector<Particle>& Particles() { return particles; }
  const std::vector<Particle>& Particles() const { return particles; }
  // Glowing sparks add light; blood and dust blend.
  bool Additive() const { return additive; }
  void SetAdditive(bool value) { additive = value; }

  // How many of its particles the quality level wants drawn, 0.35 to 1.5; list fillers may apply it.
  float CountScale() const;

  void SetEmitter(const ParticleEmitterSettings& settings);
  bool HasEmitter() const { return emitter.has_value(); }
  void Play() { playing = true; }
  void Stop() { playing = false; }  // live particles finish their lives
  bool Playing() const { return playing; }
  void Burst(int count);    // spawns count x CountScale() at once
  void Reserve(int count);  // room for this many live particles, so that bursts up to it allocate nothing
  int LiveCount() const { return static_cast<int>(live.size()); }

  void OnFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  struct Live {
    glm::vec3 position;
    glm::vec3 velocity;
    glm::vec4 colour;
    float age;
    float lifetime;
  };
  void Spawn(int count);
  float Uniform(float lo, float hi);

  std::vector<Particle> particles;
  bool additive = false;
  std::optional<ParticleEmitterSettings> emitter;
  std::vector<Live> live;
  bool playing = false;
  float owed = 0.0f;  // fractional particles carried between frames
  // Its own generator: visual effects must not shift the game's random sequence.
  std::minstd_rand rng{12345u};
};

}  // namespace rb
