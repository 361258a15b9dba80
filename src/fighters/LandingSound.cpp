/*
 * Turns the start of a contact into a knock. OnPhysicsStep keeps the body's velocity,
 * OnContactBegin takes the closing speed from it, and a touch that passes the speed, cooldown and
 * clip checks plays the next clip.
 */
#include "fighters/LandingSound.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioEmitter.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsBody.h"

namespace rb {

void LandingSound::OnCreate() {
  if (!body) body = Object().GetComponent<PhysicsBody>();
}

void LandingSound::OnPhysicsStep() {
  if (const PhysicsBody* b = body.Get()) stepVelocity = b->Velocity();
}

void LandingSound::OnContactBegin(const Contact& contact) {
  if (contact.points.empty()) return;
  glm::vec3 relative = stepVelocity;
  if (contact.otherBody) relative -= contact.otherBody->Velocity();
  // The normal points from what it met toward this object: coming in is against it.
  const float speed = -glm::dot(relative, contact.points.front().normal);
  // Negated so that a NaN speed is turned away too.
  if (!(speed >= minSpeed)) return;
  const double now = GetTime().GameTime();
  if (now - lastKnock < kCooldown) return;
  AudioEmitter* emitter = audioSource.Get();
  if (!emitter || clips.empty()) return;
  lastKnock = now;
  // With the default fields, 3.4 m/s gives t = 2.6 / 5.2 = 0.5 and a volume of 0.2 + 0.8 * 0.5 =
  // 0.6. The 1e-3 keeps the divisor above zero when fullSpeed does not exceed minSpeed.
  const float t = std::clamp((speed - minSpeed) / std::max(fullSpeed - minSpeed, 1e-3f), 0.0f, 1.0f);
  lastVolume = quietest + (1.0f - quietest) * t;
  emitter->PlayOneShot(clips[static_cast<std::size_t>(knocks) % clips.size()], lastVolume);
  ++knocks;
}

void LandingSound::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["clips"] = clips.size();
  out["knocks"] = knocks;
  out["lastVolume"] = lastVolume;
}

}  // namespace rb
