// CameraShake: a short tremor of the camera it sits on, scaled by the blow that caused it. The orbit
// camera adds Offset() after placing itself. Off when the settings' `cameraShake` is false. It runs on
// real time, so a paused game does not freeze a shake half-way.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"

namespace rb {

class CameraShake : public Behaviour {
  RB_BEHAVIOUR(CameraShake)
 public:
  static constexpr float kSeconds = 0.25f;    // a full-strength shake dies away over this
  static constexpr float kMaxOffset = 0.12f;  // metres at strength 1

  // Starts (or strengthens) a shake, `strength` 0..1.
  void Kick(float strength);
  // Where to move the camera this frame (zero when still or switched off).
  glm::vec3 Offset() const;
  bool Allowed() const { return allowed; }

  void OnFirstFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  bool allowed = true;  // the settings' cameraShake
  float strength = 0.0f;
  double start = -1.0;  // real time of the last kick
};

}  // namespace rb
