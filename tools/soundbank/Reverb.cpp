/*
 * Delays each sample by about 18 ms, averages six damped feedback combs and runs the result
 * through three allpasses in series. Each line is a ring read before it is overwritten, so its
 * length is its delay.
 */
#include "Reverb.h"

#include "Dsp.h"

namespace rb::soundbank {

namespace {

// Mutually prime lengths (in samples at 22050 Hz) so the combs' echoes do not pile up.
constexpr std::array<std::size_t, 6> kCombLengths{557, 593, 641, 677, 709, 743};
constexpr std::array<std::size_t, 3> kAllpassLengths{277, 211, 113};

}  // namespace

// Feedback must stay below 1 for echoes to die away; it would reach 1 at a room size of about
// 1.07.
Reverb::Reverb(double roomSize, double damping) : feedback(0.7 + 0.28 * roomSize), damping(damping) {
  for (std::size_t i = 0; i < combs.size(); ++i) {
    combs[i].line.assign(kCombLengths[i], 0.0);
  }
  for (std::size_t i = 0; i < allpasses.size(); ++i) {
    allpasses[i].line.assign(kAllpassLengths[i], 0.0);
  }
  preDelay.assign(static_cast<std::size_t>(SecondsToSamples(0.018)), 0.0);
}

double Reverb::Process(double x) {
  const double delayed = preDelay[preDelayPos];
  preDelay[preDelayPos] = x;
  if (++preDelayPos == preDelay.size()) {
    preDelayPos = 0;
  }

  double sum = 0.0;
  for (Comb& c : combs) {
    const double out = c.line[c.pos];
    // More damping leans on the previous value, so high frequencies fade faster on each trip round
    // the loop.
    c.filtered = out * (1.0 - damping) + c.filtered * damping;
    c.line[c.pos] = delayed + c.filtered * feedback;
    if (++c.pos == c.line.size()) {
      c.pos = 0;
    }
    sum += out;
  }
  double y = sum / static_cast<double>(combs.size());
  for (Allpass& a : allpasses) {
    const double buffered = a.line[a.pos];
    a.line[a.pos] = y + buffered * 0.5;
    if (++a.pos == a.line.size()) {
      a.pos = 0;
    }
    y = buffered - y;
  }
  return y;
}

}  // namespace rb::soundbank
