#include "engine/core/Time.h"

#include <algorithm>

namespace rb {

int Time::BeginFrame(double realDelta) {
  ++frameCount;
  realDeltaTime = std::max(0.0, realDelta);
  realTime += realDeltaTime;
  deltaTime = std::min(realDeltaTime * EffectiveScale(), kMaxFrameDelta);
  gameTime += deltaTime;
  accumulator += deltaTime;
  int steps = 0;
  // A small epsilon keeps 0.02-second steps from slipping a frame through float rounding.
  while (accumulator + 1e-9 >= kFixedDelta && steps < kMaxStepsPerFrame) {
    accumulator -= kFixedDelta;
    ++steps;
  }
  if (steps == kMaxStepsPerFrame) accumulator = std::min(accumulator, kFixedDelta);
  if (accumulator < 0) accumulator = 0;
  return steps;
}

}  // namespace rb
