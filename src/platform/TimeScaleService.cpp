/*
 * Forwards reads and writes of the scale to the engine's clock and keeps no value here; NaN and
 * infinities are refused before they reach it.
 */
#include "platform/TimeScaleService.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace rb {

void TimeScaleService::SetScale(float scale) {
  if (!std::isfinite(scale)) {
    log.Warningf("time scale {} refused: not a number; it stays {}", scale, time.TimeScale());
    return;
  }
  time.SetTimeScale(scale);
}

float TimeScaleService::GetScale() const { return time.TimeScale(); }

bool TimeScaleService::Held() const { return time.Held(); }

}  // namespace rb
