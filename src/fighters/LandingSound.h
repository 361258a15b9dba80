// LandingSound: the knock a loose object (a weapon dropped from a dead hand) makes as it lands. Each
// contact it begins is an impact; the speed it came in at along the contact's normal sets the volume.
// It knocks at most once in kCooldown, and a touch slower than minSpeed (sliding, settling, lying
// still) makes no sound.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class AudioEmitter;
class PhysicsBody;

class LandingSound : public Behaviour {
  RB_BEHAVIOUR(LandingSound)
 public:
  static constexpr double kCooldown = 0.15;  // seconds between two knocks at the least

  Ref<AudioEmitter> audioSource;
  Ref<PhysicsBody> body;       // the one on this object when left empty
  std::vector<ClipRef> clips;  // played in turn, one a knock
  float minSpeed = 0.8f;       // metres per second into the surface below which a touch is silent
  float fullSpeed = 6.0f;      // and at which it is heard at full volume
  float quietest = 0.2f;       // volume of a knock at minSpeed

  int Knocks() const { return knocks; }
  float LastVolume() const { return lastVolume; }

  void OnCreate() override;
  void OnPhysicsStep() override;
  void OnContactBegin(const Contact& contact) override;
  void Describe(nlohmann::json& out) const override;

 private:
  glm::vec3 stepVelocity{0.0f};  // as the step that found the contact began: the solver has had it since
  double lastKnock = -1e9;
  int knocks = 0;
  float lastVolume = 0.0f;
};

}  // namespace rb
