/*
 * Smooths a signal by moving the stored state towards each input by a fraction of 1 - coeff.
 */
#include "OnePole.h"

#include <cmath>

#include "Dsp.h"

namespace rb::soundbank {

OnePole::OnePole(double cutoffHz) { SetCutoff(cutoffHz); }

void OnePole::SetCutoff(double cutoffHz) { coeff = std::exp(-kTwoPi * cutoffHz / kSampleRate); }

double OnePole::Low(double x) {
  state = x + coeff * (state - x);
  return state;
}

}  // namespace rb::soundbank
