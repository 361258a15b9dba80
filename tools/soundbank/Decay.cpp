/*
 * Derives the per-sample factor that takes the level to 1/e after the given seconds.
 */
#include "Decay.h"

#include <cmath>

#include "Dsp.h"

namespace rb::soundbank {

Decay::Decay(double seconds) : factor(std::exp(-1.0 / (seconds * kSampleRate))) {}

}  // namespace rb::soundbank
