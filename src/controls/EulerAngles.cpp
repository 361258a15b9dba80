#include "controls/EulerAngles.h"

#include <algorithm>
#include <cmath>

namespace rb {

float WrapDegrees360(float degrees) {
  if (!std::isfinite(degrees)) return 0.0f;
  float w = std::fmod(degrees, 360.0f);
  if (w < 0.0f) w += 360.0f;
  return w >= 360.0f ? 0.0f : w;  // -1e-9 wraps to 360 in float
}

glm::vec3 EulerAnglesOf(const glm::quat& rotation) {
  // R = Ry(yaw) * Rx(pitch) * Rz(roll); glm's matrices are indexed [column][row].
  const glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
  const float sinPitch = std::clamp(-m[2][1], -1.0f, 1.0f);
  float pitch = std::asin(sinPitch);
  float yaw;
  float roll;
  if (std::fabs(sinPitch) < 0.99999f) {
    yaw = std::atan2(m[2][0], m[2][2]);
    roll = std::atan2(m[0][1], m[1][1]);
  } else {
    // Straight up or down: yaw and roll turn about the same axis, so all of it goes to the yaw.
    yaw = std::atan2(-m[0][2], m[0][0]);
    roll = 0.0f;
  }
  return {WrapDegrees360(glm::degrees(pitch)), WrapDegrees360(glm::degrees(yaw)), WrapDegrees360(glm::degrees(roll))};
}

}  // namespace rb
