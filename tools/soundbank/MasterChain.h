#pragma once

#include "Dsp.h"
#include "Sequencer.h"

namespace rb::soundbank {

struct MasterSettings {
  double reverbRoom = 0.6;
  double reverbDamping = 0.4;
  double reverbReturn = 0.5;
  double lowpassHz = 7000.0;
  double targetRmsDb = -15.0;  // loudness before saturation and limiting
  double drive = 1.0;          // > 1 pushes harder into the soft clipper
  double ceilingDb = -1.0;
};

// Reverb return, gentle low-pass, loudness, soft saturation and a look-ahead limiter.
class MasterChain {
 public:
  explicit MasterChain(const MasterSettings& settings);

  // Treats the first loopSamples as one cycle of a loop: everything that rings past the end
  // folds back onto the start, and every filter runs warmed up, so the last sample flows into
  // the first without a seam.
  Buffer ProcessLoop(const Sequencer::Mix& mix, int loopSamples) const;
  // A stinger: starts from silence and keeps its whole tail.
  Buffer ProcessOneShot(const Sequencer::Mix& mix) const;

 private:
  Buffer Process(Buffer dry, Buffer send, bool circular) const;
  void Limit(Buffer& buffer, bool circular) const;

  MasterSettings settings;
};

}  // namespace rb::soundbank
