#include "platform/CameraShake.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "platform/Settings.h"

namespace rb {

void CameraShake::OnFirstFrame() {
  if (const Settings* settings = GetEngine().Service<Settings>()) allowed = settings->cameraShake;
}

void CameraShake::Kick(float value) {
  if (!allowed || !(value > 0.0f)) return;
  const double now = GetTime().RealTime();
  // What is left of a shake still running adds to the new one, up to full strength.
  float left = 0.0f;
  if (start >= 0.0) left = strength * std::max(0.0f, 1.0f - static_cast<float>(now - start) / kSeconds);
  strength = std::min(1.0f, std::max(left, 0.0f) + value);
  start = now;
}

glm::vec3 CameraShake::Offset() const {
  if (!allowed || start < 0.0) return glm::vec3(0.0f);
  const float t = static_cast<float>(GetTime().RealTime() - start);
  if (t >= kSeconds) return glm::vec3(0.0f);
  const float a = strength * kMaxOffset * (1.0f - t / kSeconds);
  // Two incommensurate wobbles: a jolt, not a sway.
  return glm::vec3(std::sin(t * 71.0f), std::sin(t * 53.0f + 1.3f), std::sin(t * 61.0f + 2.1f) * 0.5f) * a;
}

void CameraShake::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["allowed"] = allowed;
  out["strength"] = strength;
}

}  // namespace rb
