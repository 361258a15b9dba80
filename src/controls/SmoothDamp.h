// SmoothDamp: critically damped smoothing of a value toward a target, one frame at a time. The
// velocity is the caller's state between frames.
#pragma once

#include <limits>

namespace rb {

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = std::numeric_limits<float>::infinity());

}  // namespace rb
