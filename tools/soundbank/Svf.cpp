/*
 * Computes filter coefficients from cutoff and q, then advances two stored state values once per
 * sample.
 */
#include "Svf.h"

#include <algorithm>
#include <cmath>

#include "Dsp.h"

namespace rb::soundbank {

Svf::Svf(double cutoffHz, double q) { SetParams(cutoffHz, q); }

void Svf::SetParams(double cutoffHz, double q) {
  const double fc = std::clamp(cutoffHz, 10.0, 0.46 * kSampleRate);
  g = std::tan(kPi * fc / kSampleRate);
  // The floor on q keeps the division finite: q = 0 gives k = 20.
  k = 1.0 / std::max(q, 0.05);
  a1 = 1.0 / (1.0 + g * (g + k));
  a2 = g * a1;
  a3 = g * a2;
}

Svf::Output Svf::Process(double x) {
  const double v3 = x - ic2;
  const double v1 = a1 * ic1 + a2 * v3;
  const double v2 = ic2 + a2 * ic1 + a3 * v3;
  ic1 = 2.0 * v1 - ic1;
  ic2 = 2.0 * v2 - ic2;
  return {v2, v1, x - k * v1 - v2};
}

void Svf::Reset() {
  ic1 = 0.0;
  ic2 = 0.0;
}

}  // namespace rb::soundbank
