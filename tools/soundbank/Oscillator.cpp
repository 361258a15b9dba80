/*
 * Generates waveforms from one phase counted in turns from 0 up to 1. Each shape is computed from
 * the current phase before Advance moves it on, so the first sample uses the starting phase.
 */
#include "Oscillator.h"

#include <cmath>

#include "Dsp.h"

namespace rb::soundbank {

double Oscillator::Advance(double hz) {
  const double step = hz / kSampleRate;
  phase += step;
  phase -= std::floor(phase);
  return step;
}

double Oscillator::Sine(double hz) {
  const double out = SinTurns(phase);
  Advance(hz);
  return out;
}

double Oscillator::Saw(double hz) {
  const double step = hz / kSampleRate;
  const double out = 2.0 * phase - 1.0 - PolyBlep(phase, step);
  Advance(hz);
  return out;
}

double Oscillator::Square(double hz, double pulseWidth) {
  const double step = hz / kSampleRate;
  double out = phase < pulseWidth ? 1.0 : -1.0;
  out += PolyBlep(phase, step);
  // Moves the falling edge to the wrap point, where PolyBlep can smooth it: with a width of 0.25,
  // phase 0.25 becomes 1.0 and then 0.
  double shifted = phase + (1.0 - pulseWidth);
  shifted -= std::floor(shifted);
  out -= PolyBlep(shifted, step);
  Advance(hz);
  return out;
}

double Oscillator::Triangle(double hz) {
  const double out = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
  Advance(hz);
  return out;
}

}  // namespace rb::soundbank
