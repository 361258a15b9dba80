// BloodDecals: the blood effects spawned at hits. Templates() gives the effect templates; an instance,
// placed at a hit point looking along the contact normal, sprays a burst of particles along its forward
// axis that fall under gravity, and leaves a decal where the spray lands, which fades. The game destroys
// each instance after 1 second (BloodPool keeps the instances and sprays them again). The particle
// list and the decal are read by the renderer.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"

namespace rb {

class ParticleSystem;

class BloodDecals : public Behaviour {
  RB_BEHAVIOUR(BloodDecals)

 public:
  struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    float age = 0.0f;
    float lifetime = 0.0f;
    float size = 0.0f;
    bool landed = false;  // stopped on the ground (it stays until its lifetime ends)
  };
  struct Decal {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0, 1, 0};
    float radius = 0.0f;
    float opacity = 0.0f;  // 1 when laid, fading to 0 over fadeTime
    bool placed = false;
  };

  // --- configured by the template ---
  // The marks left on the ground stay for the match: at most this many, the oldest fading out past it.
  static constexpr std::size_t kMatchDecalCap = 160;
  static constexpr std::size_t kMatchDecalFading = 16;  // room for the ones fading out
  static constexpr float kMatchDecalLifetime = 1.0e6f;  // seconds: the rest of any match
  static constexpr float kMatchDecalFadeSeconds = 2.0f;

  int particleCount = 18;
  float minSpeed = 1.5f;  // metres per second along the spray
  float maxSpeed = 4.0f;
  float spread = 0.6f;        // radians off the forward axis
  float minLifetime = 0.6f;   // long and big enough to be read from the camera at 720p
  float maxLifetime = 0.95f;  // the game destroys the instance after 1 s
  float particleSize = 0.075f;
  float decalRadius = 0.25f;
  float fadeTime = 1.0f;       // seconds for the decal to fade out
  float maxDropHeight = 3.0f;  // the decal is laid on ground at most this far below the hit

  // The game's blood templates: small, medium and heavy sprays.
  static std::vector<TemplateRef> Templates();

  const std::vector<Particle>& Particles() const { return particles; }
  int LiveParticles() const;
  const Decal& GetDecal() const { return decal; }

  // Sprays again from where the object now stands, as a fresh instance made this frame would (the same
  // draws, the same first frame); the list's memory is kept. Park() empties it and rests it.
  void Restart();
  void Park();

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void SprayBurst();
  void Simulate(float dt);
  void Show();
  void LayMatchDecal(const glm::vec3& at);
  Ref<ParticleSystem> drawn;  // the list on this object the renderer draws
  std::vector<Particle> particles;
  Decal decal;
  float groundY = 0.0f;
  bool hasGround = false;
  float age = 0.0f;
  float decalAge = 0.0f;
  std::uint64_t rng = 0;
  std::uint64_t sprayFrame = 0;  // the frame it sprayed in: a fresh instance starts moving in the next
};

}  // namespace rb
