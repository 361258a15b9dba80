#include "MasterChain.h"

#include <algorithm>
#include <cmath>

#include "OnePole.h"
#include "Reverb.h"
#include "Svf.h"

namespace rb::soundbank {

namespace {

Buffer Fold(const Buffer& in, int loopSamples) {
  Buffer out(in.begin(), in.begin() + std::min<std::ptrdiff_t>(loopSamples, static_cast<std::ptrdiff_t>(in.size())));
  out.resize(static_cast<std::size_t>(loopSamples), 0.0f);
  for (std::size_t i = static_cast<std::size_t>(loopSamples); i < in.size(); ++i) {
    out[i % out.size()] += in[i];
  }
  return out;
}

// Runs a stateful per-sample process; in circular mode a first pass over the loop warms its state
// so the output reads as the loop's steady state.
template <typename Fn>
void RunFilter(Buffer& buffer, bool circular, Fn&& fn) {
  if (circular) {
    for (float s : buffer) {
      fn(static_cast<double>(s));
    }
  }
  for (float& s : buffer) {
    s = static_cast<float>(fn(static_cast<double>(s)));
  }
}

}  // namespace

MasterChain::MasterChain(const MasterSettings& settings) : settings(settings) {}

Buffer MasterChain::ProcessLoop(const Sequencer::Mix& mix, int loopSamples) const {
  return Process(Fold(mix.dry, loopSamples), Fold(mix.send, loopSamples), true);
}

Buffer MasterChain::ProcessOneShot(const Sequencer::Mix& mix) const { return Process(mix.dry, mix.send, false); }

Buffer MasterChain::Process(Buffer dry, Buffer send, bool circular) const {
  Reverb reverb(settings.reverbRoom, settings.reverbDamping);
  RunFilter(send, circular, [&](double x) { return reverb.Process(x); });
  for (std::size_t i = 0; i < dry.size(); ++i) {
    dry[i] += static_cast<float>(send[i] * settings.reverbReturn);
  }

  Svf lowpass(settings.lowpassHz, 0.6);
  OnePole dcBlock(20.0);
  RunFilter(dry, circular, [&](double x) { return dcBlock.High(lowpass.Low(x)); });

  const double rms = Rms(dry);
  if (rms > 0.0) {
    ApplyGain(dry, DbToGain(settings.targetRmsDb) / rms);
  }
  const double drive = std::max(settings.drive, 0.1);
  for (float& s : dry) {
    s = static_cast<float>(SoftClip(s * drive) / drive);
  }
  Limit(dry, circular);
  return dry;
}

void MasterChain::Limit(Buffer& buffer, bool circular) const {
  const int n = static_cast<int>(buffer.size());
  if (n == 0) {
    return;
  }
  const double ceiling = DbToGain(settings.ceilingDb);
  const int window = std::min(n, SecondsToSamples(0.005));
  auto wrap = [&](int i) { return circular ? ((i % n) + n) % n : std::clamp(i, 0, n - 1); };

  // Gain each sample needs, held back over the look-ahead window so the gain is already down
  // when the peak arrives.
  std::vector<double> need(static_cast<std::size_t>(n), 1.0);
  for (int i = 0; i < n; ++i) {
    const double a = std::fabs(static_cast<double>(buffer[static_cast<std::size_t>(i)]));
    if (a <= ceiling) {
      continue;
    }
    const double g = ceiling / a;
    for (int j = i - window; j <= i; ++j) {
      if (!circular && j < 0) {
        continue;
      }
      double& slot = need[static_cast<std::size_t>(wrap(j))];
      slot = std::min(slot, g);
    }
  }
  // A box average over the window never exceeds the held minimum at the peak itself.
  std::vector<double> smooth(static_cast<std::size_t>(n), 1.0);
  double sum = 0.0;
  for (int j = -window + 1; j <= 0; ++j) {
    sum += (circular || j >= 0) ? need[static_cast<std::size_t>(wrap(j))] : 1.0;
  }
  for (int i = 0; i < n; ++i) {
    smooth[static_cast<std::size_t>(i)] = sum / window;
    const int leaving = i - window + 1;
    sum -= (circular || leaving >= 0) ? need[static_cast<std::size_t>(wrap(leaving))] : 1.0;
    sum += need[static_cast<std::size_t>(wrap(i + 1))];
  }
  // Release: the gain recovers slowly but never rises above what the peaks allow.
  const double release = std::exp(-1.0 / (0.08 * kSampleRate));
  double env = 1.0;
  const int passes = circular ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int i = 0; i < n; ++i) {
      const double target = smooth[static_cast<std::size_t>(i)];
      env = target < env ? target : target + (env - target) * release;
      if (pass == passes - 1) {
        const double y = buffer[static_cast<std::size_t>(i)] * env;
        buffer[static_cast<std::size_t>(i)] = static_cast<float>(std::clamp(y, -ceiling, ceiling));
      }
    }
  }
}

}  // namespace rb::soundbank
