/*
 * Folds the random generator's state, the engine's clocks and each physics body's name, local pose
 * and velocities into one 64-bit number. The fields are fed in a fixed order and that order is
 * part of the result, so changing it, or adding a field, makes new hashes incomparable with ones
 * stored earlier.
 */
#include "replay/StateHash.h"

#include <cstring>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsBody.h"

namespace rb {

namespace {

// FNV-1a over the raw bits: a float that differs in its last bit gives another hash.
class Hasher {
 public:
  void Bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  }
  template <typename T>
  void Add(const T& v) {
    // T must have no padding bytes: their values are unspecified and could give equal states
    // different hashes.
    Bytes(&v, sizeof v);
  }
  void Vec(const glm::vec3& v) { Add(v.x), Add(v.y), Add(v.z); }
  std::uint64_t h = 0xCBF29CE484222325ull;
};

}  // namespace

std::uint64_t HashMatchState(Engine& engine, const Scene& scene) {
  Hasher h;
  Random::State r = engine.GetRandom().GetState();
  h.Add(r.s0);
  h.Add(r.s1);
  const Time& time = engine.GetTime();
  h.Add(time.GameTime());
  h.Add(time.FixedTime());
  h.Add(time.TimeScale());
  for (const PhysicsBody* body : scene.FindAll<PhysicsBody>()) {
    const SceneObject& o = body->Object();
    h.Bytes(o.Name().data(), o.Name().size());
    const Transform& t = o.GetTransform();
    h.Vec(t.LocalPosition());
    const glm::quat& q = t.LocalRotation();
    h.Add(q.x), h.Add(q.y), h.Add(q.z), h.Add(q.w);
    h.Vec(body->Velocity());
    h.Vec(body->AngularVelocity());
  }
  return h.h;
}

}  // namespace rb
