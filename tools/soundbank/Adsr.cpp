#include "Adsr.h"

#include <algorithm>
#include <cmath>

namespace rb::soundbank {

Adsr::Adsr(double attack, double decay, double sustain, double release)
    : attack(std::max(attack, 1e-4)),
      decay(std::max(decay, 1e-4)),
      sustain(sustain),
      release(std::max(release, 1e-4)) {}

double Adsr::HeldLevel(double t) const {
  if (t < attack) {
    const double x = t / attack;
    return x * (2.0 - x);  // fast start, soft landing on the peak
  }
  // Exponential fall reaching the sustain level (within 5%) after the decay time.
  return sustain + (1.0 - sustain) * std::exp(-3.0 * (t - attack) / decay);
}

double Adsr::Level(double t, double gate) const {
  if (t < 0.0) {
    return 0.0;
  }
  if (t < gate) {
    return HeldLevel(t);
  }
  const double r = (t - gate) / release;
  if (r >= 1.0) {
    return 0.0;
  }
  const double fall = 1.0 - r;
  return HeldLevel(gate) * fall * fall;
}

}  // namespace rb::soundbank
