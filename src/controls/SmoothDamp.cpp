/*
 * Solves one step of a damped spring, with the inverse of a polynomial standing in for exp(-x),
 * and leaves the new velocity with the caller for the next call.
 */
#include "controls/SmoothDamp.h"

#include <algorithm>

namespace rb {

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
  // The floor keeps omega finite and keeps an infinite maxSpeed from making maxChange inf * 0,
  // which is NaN.
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float k = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  const float originalTarget = target;
  const float maxChange = maxSpeed * smoothTime;
  // With maxSpeed 2 and smoothTime 0.5 a gap of 5 counts as 1, which caps the speed.
  change = std::clamp(change, -maxChange, maxChange);
  target = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * k;
  float result = target + (change + temp) * k;
  // Never overshoot: past the target means there.
  if ((originalTarget - current > 0.0f) == (result > originalTarget)) {
    result = originalTarget;
    velocity = 0.0f;
  }
  return result;
}

}  // namespace rb
