/*
 * Holds the unit conversions, waveform maths and buffer operations shared by the synthesis code.
 * The scalar functions keep no state, and the buffer functions change samples in place without
 * resizing. Levels are linear gains, converted to and from decibels at the edges, as NormalizePeak
 * does when it measures with Peak and scales with ApplyGain.
 */
#include "Dsp.h"

#include <algorithm>
#include <cmath>

namespace rb::soundbank {

int SecondsToSamples(double seconds) { return static_cast<int>(std::lround(seconds * kSampleRate)); }

double MidiToHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

double DbToGain(double db) { return std::pow(10.0, db / 20.0); }

// Zero has no logarithm, so silence reports a floor of -200 dB instead of minus infinity.
double GainToDb(double gain) { return gain > 0.0 ? 20.0 * std::log10(gain) : -200.0; }

// phase must be in [0, 1) and phaseStep is the cycles advanced per sample. The correction is
// nonzero only within one step of the wrap: it climbs from 0 to nearly 1 before it, restarts at -1
// and returns to 0.
double PolyBlep(double phase, double phaseStep) {
  if (phase < phaseStep) {
    const double t = phase / phaseStep;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - phaseStep) {
    const double t = (phase - 1.0) / phaseStep;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double SinTurns(double turns) {
  double x = turns - std::floor(turns + 0.5);  // [-0.5, 0.5)
  // Folding into a quarter turn either side of zero keeps the polynomial where it is accurate: 0.3
  // turns becomes 0.2, which has the same sine.
  if (x > 0.25) {
    x = 0.5 - x;
  } else if (x < -0.25) {
    x = -0.5 - x;
  }
  const double a = kTwoPi * x;
  const double a2 = a * a;
  return a * (1.0 + a2 * (-1.0 / 6.0 + a2 * (1.0 / 120.0 +
                                             a2 * (-1.0 / 5040.0 + a2 * (1.0 / 362880.0 + a2 * (-1.0 / 39916800.0))))));
}

double SoftClip(double x) {
  // Pade fit of tanh, exactly 1 with zero slope at |x| = 3, so it joins the hard limit smoothly.
  if (x >= 3.0) {
    return 1.0;
  }
  if (x <= -3.0) {
    return -1.0;
  }
  const double x2 = x * x;
  return x * (27.0 + x2) / (27.0 + 9.0 * x2);
}

void MixInto(Buffer& dst, const Buffer& src, int offset, double gain) {
  // A negative offset skips the start of src: at -3, src[3] lands on dst[0]. With 10 samples in
  // dst and offset 8, only two are added. If nothing overlaps, the loop does not run.
  const int begin = std::max(0, -offset);
  const int end = std::min(static_cast<int>(src.size()), static_cast<int>(dst.size()) - offset);
  for (int i = begin; i < end; ++i) {
    dst[static_cast<std::size_t>(i + offset)] += static_cast<float>(src[static_cast<std::size_t>(i)] * gain);
  }
}

void FadeEdges(Buffer& buffer, double fadeInSeconds, double fadeOutSeconds) {
  const int n = static_cast<int>(buffer.size());
  // Capping at the clip length keeps the indices valid; on a short clip the two ramps overlap and
  // multiply. A zero-length fade skips its loop, so it never divides by zero.
  const int fadeIn = std::min(n, SecondsToSamples(fadeInSeconds));
  const int fadeOut = std::min(n, SecondsToSamples(fadeOutSeconds));
  for (int i = 0; i < fadeIn; ++i) {
    buffer[static_cast<std::size_t>(i)] *= static_cast<float>(static_cast<double>(i) / fadeIn);
  }
  for (int i = 0; i < fadeOut; ++i) {
    buffer[static_cast<std::size_t>(n - 1 - i)] *= static_cast<float>(static_cast<double>(i) / fadeOut);
  }
}

double Peak(const Buffer& buffer) {
  double peak = 0.0;
  for (float s : buffer) {
    peak = std::max(peak, std::fabs(static_cast<double>(s)));
  }
  return peak;
}

double Rms(const Buffer& buffer) {
  if (buffer.empty()) {
    return 0.0;
  }
  double sum = 0.0;
  for (float s : buffer) {
    sum += static_cast<double>(s) * s;
  }
  return std::sqrt(sum / static_cast<double>(buffer.size()));
}

void ApplyGain(Buffer& buffer, double gain) {
  for (float& s : buffer) {
    s = static_cast<float>(s * gain);
  }
}

void NormalizePeak(Buffer& buffer, double targetDb) {
  const double peak = Peak(buffer);
  if (peak > 0.0) {
    ApplyGain(buffer, DbToGain(targetDb) / peak);
  }
}

}  // namespace rb::soundbank
