#include "platform/BloodDecals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/render/DecalSystem.h"
#include "engine/render/ParticleSystem.h"

namespace rb {

namespace {

constexpr float kGravity = 9.81f;

// splitmix64: the spray's own little generator, so blood never draws from the game's random numbers
// (which decide matches) and the same hit always sprays the same way.
std::uint64_t Next(std::uint64_t& s) {
  std::uint64_t z = (s += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}
float Unit(std::uint64_t& s) { return static_cast<float>(Next(s) >> 40) / static_cast<float>(1ull << 24); }
float Between(std::uint64_t& s, float lo, float hi) { return lo + (hi - lo) * Unit(s); }

TemplateRef Spray(const char* name, int count, float minSpeed, float maxSpeed, float spread, float decalRadius) {
  return MakeTemplate(name, [=](SceneObject& root) {
    auto& b = root.AddComponent<BloodDecals>();
    b.particleCount = count;
    b.minSpeed = minSpeed;
    b.maxSpeed = maxSpeed;
    b.spread = spread;
    b.decalRadius = decalRadius;
  });
}

}  // namespace

std::vector<TemplateRef> BloodDecals::Templates() {
  return {Spray("BloodSmall", 16, 1.0f, 3.0f, 0.5f, 0.22f), Spray("BloodMedium", 24, 1.5f, 4.0f, 0.6f, 0.3f),
          Spray("BloodHeavy", 36, 2.0f, 5.5f, 0.75f, 0.4f)};
}

void BloodDecals::OnCreate() {
  // The drops are drawn by a particle list on this object, made now with room for the whole burst, so
  // that a spray used again (BloodPool) adds nothing to the scene and its list never grows.
  if (!drawn) drawn = Object().GetComponent<ParticleSystem>();
  if (!drawn) drawn = &Object().AddComponent<ParticleSystem>();
  drawn.Get()->Particles().reserve(static_cast<std::size_t>(std::max(0, particleCount)));
  SprayBurst();
}

void BloodDecals::Restart() {
  SetEnabled(true);
  SprayBurst();
  if (ParticleSystem* shown = drawn.Get()) shown->Particles().clear();  // nothing drawn before its first frame
}

void BloodDecals::Park() {
  particles.clear();
  if (ParticleSystem* shown = drawn.Get()) shown->Particles().clear();
  decal = Decal{};
  SetEnabled(false);
}

void BloodDecals::SprayBurst() {
  const Transform& t = GetTransform();
  glm::vec3 origin = t.Position();
  glm::quat rot = t.Rotation();
  sprayFrame = static_cast<std::uint64_t>(GetTime().FrameCount());
  rng = 0x5eedb100dull ^ sprayFrame;
  for (float f : {origin.x, origin.y, origin.z, rot.x, rot.y, rot.z, rot.w})
    rng = rng * 0x100000001b3ull ^ std::bit_cast<std::uint32_t>(f);

  particles.clear();
  decal = Decal{};
  hasGround = false;
  groundY = 0.0f;
  age = 0.0f;
  decalAge = 0.0f;
  // Where the blood lands: the ground below the hit.
  RaycastHit hit;
  if (Physics::Raycast(GetScene(), origin, {0, -1, 0}, maxDropHeight, hit,
                       Layers::Bit(Layers::kGround) | Layers::Bit(Layers::kDefault))) {
    hasGround = true;
    groundY = hit.point.y;
    decal.normal = hit.normal;
  }

  glm::vec3 forward = rot * glm::vec3(0, 0, 1);
  glm::vec3 side = rot * glm::vec3(1, 0, 0);
  glm::vec3 up = rot * glm::vec3(0, 1, 0);
  int count = std::max(0, particleCount);
  particles.reserve(static_cast<std::size_t>(count));
  float cosSpread = std::cos(std::clamp(spread, 0.0f, glm::pi<float>()));
  for (int i = 0; i < count; ++i) {
    // Uniform over the spherical cap around the forward axis.
    float c = Between(rng, cosSpread, 1.0f);
    float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    float a = Between(rng, 0.0f, 2.0f * glm::pi<float>());
    glm::vec3 dir = forward * c + (side * std::cos(a) + up * std::sin(a)) * s;
    Particle p;
    p.position = origin;
    p.velocity = dir * Between(rng, minSpeed, maxSpeed);
    p.lifetime = Between(rng, minLifetime, std::max(minLifetime, maxLifetime));
    p.size = particleSize * Between(rng, 0.7f, 1.3f);
    particles.push_back(p);
  }
}

void BloodDecals::OnFirstFrame() { Show(); }

void BloodDecals::OnFrame() {
  // Sprayed again during this frame's physics: a fresh instance would not have started yet.
  if (sprayFrame == static_cast<std::uint64_t>(GetTime().FrameCount())) return;
  Simulate(static_cast<float>(GetTime().DeltaTime()));
  Show();
}

void BloodDecals::Show() {
  // The drops, in the blood's dark red.
  if (!drawn) return;
  std::vector<rb::Particle>& out = drawn.Get()->Particles();
  out.clear();
  for (const Particle& p : particles) {
    const float left = p.lifetime > 0.0f ? 1.0f - p.age / p.lifetime : 0.0f;
    out.push_back({p.position, glm::vec4(0.55f, 0.02f, 0.03f, std::clamp(left * 3.0f, 0.0f, 0.95f)),
                   p.landed ? p.size * 1.6f : p.size});
  }
}

void BloodDecals::LayMatchDecal(const glm::vec3& at) {
  // The mark that stays for the rest of the match; past the pool's cap the oldest fade out.
  DecalSystem& marks = GetScene().System<DecalSystem>();
  if (marks.Limit() < kMatchDecalCap + kMatchDecalFading) marks.SetLimit(kMatchDecalCap + kMatchDecalFading);
  marks.FadeOldest(kMatchDecalCap - 1, kMatchDecalFadeSeconds);
  rb::Decal& d = marks.Add(at + decal.normal * 0.005f, decalRadius * 2.2f, glm::vec4(0.42f, 0.02f, 0.03f, 0.92f),
                           kMatchDecalLifetime, decal.normal);
  d.fadeSeconds = kMatchDecalFadeSeconds;
}

void BloodDecals::Simulate(float dt) {
  if (dt <= 0.0f) return;
  age += dt;
  for (Particle& p : particles) {
    p.age += dt;
    if (p.landed) continue;
    p.velocity.y -= kGravity * dt;
    p.position += p.velocity * dt;
    if (hasGround && p.position.y <= groundY) {
      p.position.y = groundY;
      p.velocity = glm::vec3(0.0f);
      p.landed = true;
      if (!decal.placed) {
        decal.placed = true;
        decal.position = p.position;
        decal.radius = decalRadius;
        decal.opacity = 1.0f;
        decalAge = 0.0f;
        LayMatchDecal(p.position);
        continue;
      }
    }
  }
  std::erase_if(particles, [](const Particle& p) { return p.age >= p.lifetime; });
  if (decal.placed) {
    decalAge += dt;
    decal.opacity = fadeTime > 0.0f ? std::max(0.0f, 1.0f - decalAge / fadeTime) : 0.0f;
  }
}

int BloodDecals::LiveParticles() const { return static_cast<int>(particles.size()); }

void BloodDecals::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["particles"] = LiveParticles();
  out["decalPlaced"] = decal.placed;
  out["decalOpacity"] = decal.opacity;
}

}  // namespace rb
