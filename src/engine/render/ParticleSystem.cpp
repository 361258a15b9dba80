/*
 * Simulates emitter particles on the CPU and turns them into the list to be drawn. OnFrame spawns
 * what the rate owes, ages and moves the live particles, drops the expired ones, then rebuilds the
 * draw list from the rest. Burst adds to the same live set outside that rhythm, whether or not the
 * emitter is playing. With no emitter set, OnFrame leaves the list to whoever fills it.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/render/QualitySettings.h"

namespace rb {

ParticleEmitterSettings ParticleEmitterSettings::Confetti() {
  ParticleEmitterSettings e;
  e.rate = 120.0f;
  e.lifetime = 2.6f;
  e.lifetimeSpread = 0.6f;
  e.velocity = {0.0f, 5.5f, 0.0f};
  e.velocitySpread = 3.0f;
  e.gravity = {0.0f, -4.0f, 0.0f};
  e.drag = 1.2f;  // paper floats
  e.spawnRadius = 0.6f;
  e.startSize = 0.11f;
  e.endSize = 0.08f;
  e.colours = {{1.0f, 0.82f, 0.2f, 1.0f},
               {0.95f, 0.3f, 0.35f, 1.0f},
               {0.3f, 0.75f, 1.0f, 1.0f},
               {0.45f, 0.9f, 0.4f, 1.0f},
               {1.0f, 1.0f, 1.0f, 1.0f}};
  e.fadeOut = 0.25f;
  return e;
}

ParticleEmitterSettings ParticleEmitterSettings::Sparks() {
  ParticleEmitterSettings e;
  // No steady stream: with a rate of 0 these appear only through Burst.
  e.rate = 0.0f;
  e.lifetime = 0.45f;
  e.lifetimeSpread = 0.15f;
  e.velocity = {0.0f, 1.5f, 0.0f};
  e.velocitySpread = 4.0f;
  e.gravity = {0.0f, -9.81f, 0.0f};
  e.drag = 2.0f;
  e.spawnRadius = 0.05f;
  e.startSize = 0.06f;
  e.endSize = 0.0f;
  e.colours = {{1.0f, 0.85f, 0.45f, 1.0f}, {1.0f, 0.6f, 0.2f, 1.0f}};
  e.fadeOut = 0.5f;
  e.maxParticles = 200;
  return e;
}

float ParticleSystem::CountScale() const {
  const QualitySettings* q = GetEngine().Service<QualitySettings>();
  return q ? q->Current().particleMultiplier : 1.0f;
}

void ParticleSystem::SetEmitter(const ParticleEmitterSettings& settings) {
  emitter = settings;
  // Spawn takes a random number modulo the list's size, so the list must not be empty.
  if (emitter->colours.empty()) emitter->colours.push_back(glm::vec4(1.0f));
}

float ParticleSystem::Uniform(float lo, float hi) {
  return lo + (hi - lo) * static_cast<float>(rng() - rng.min()) / static_cast<float>(rng.max() - rng.min());
}

void ParticleSystem::Burst(int count) {
  if (!emitter || count <= 0) return;
  Spawn(static_cast<int>(std::lround(static_cast<float>(count) * CountScale())));
}

void ParticleSystem::Reserve(int count) {
  const auto n = static_cast<std::size_t>(std::max(0, count));
  live.reserve(n);
  particles.reserve(n);
}

void ParticleSystem::Spawn(int count) {
  const ParticleEmitterSettings& e = *emitter;
  const Transform& t = GetTransform();
  glm::vec3 origin = t.Position();
  glm::quat rot = t.Rotation();
  // The cap scales with quality too: 200 at a scale of 0.65 allows 130, so with 100 alive at most
  // 30 more spawn.
  int room = std::max(0, static_cast<int>(std::lround(static_cast<float>(e.maxParticles) * CountScale())) -
                             static_cast<int>(live.size()));
  count = std::min(count, room);
  for (int i = 0; i < count; ++i) {
    glm::vec3 jitter(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
    // Points in the cube's corners are pulled onto the unit sphere, which keeps the offset within
    // spawnRadius.
    if (glm::length(jitter) > 1.0f) jitter = glm::normalize(jitter);
    glm::vec3 push(Uniform(-1, 1), Uniform(-1, 1), Uniform(-1, 1));
    if (glm::length(push) > 1.0f) push = glm::normalize(push);
    Live p;
    p.position = origin + jitter * e.spawnRadius;
    p.velocity = rot * e.velocity + push * e.velocitySpread;
    p.colour = e.colours[static_cast<std::size_t>(rng() % e.colours.size())];
    p.age = 0.0f;
    // The floor keeps a wide spread from giving a zero or negative life, which OnFrame divides by.
    p.lifetime = std::max(0.05f, e.lifetime + Uniform(-e.lifetimeSpread, e.lifetimeSpread));
    live.push_back(p);
  }
}

void ParticleSystem::OnFrame() {
  if (!emitter) return;
  const ParticleEmitterSettings& e = *emitter;
  float dt = static_cast<float>(GetTime().DeltaTime());
  if (playing && e.rate > 0.0f) {
    // At 120 a second, a scale of 0.35 and frames of 1/60 s, 0.7 is owed per frame: the first
    // spawns none, the second reaches 1.4, spawns one and carries 0.4.
    owed += e.rate * CountScale() * dt;
    int n = static_cast<int>(owed);
    owed -= static_cast<float>(n);
    Spawn(n);
  }
  // Without the floor a long frame would reverse the motion: drag 2 over 0.6 s gives -0.2.
  float keep = std::max(0.0f, 1.0f - e.drag * dt);
  for (Live& p : live) {
    p.age += dt;
    p.velocity = (p.velocity + e.gravity * dt) * keep;
    p.position += p.velocity * dt;
  }
  std::erase_if(live, [](const Live& p) { return p.age >= p.lifetime; });
  particles.clear();
  particles.reserve(live.size());
  for (const Live& p : live) {
    float t = p.age / p.lifetime;
    glm::vec4 c = p.colour;
    // With fadeOut 0.25, a particle at t = 0.9 keeps 0.1 / 0.25, or 40%, of its alpha.
    if (e.fadeOut > 0.0f && t > 1.0f - e.fadeOut) c.a *= std::max(0.0f, (1.0f - t) / e.fadeOut);
    particles.push_back({p.position, c, e.startSize + (e.endSize - e.startSize) * t});
  }
}

void ParticleSystem::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["particles"] = particles.size();
  if (emitter) out["playing"] = playing;
}

}  // namespace rb
