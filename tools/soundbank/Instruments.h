#pragma once

#include <cstdint>

#include "Dsp.h"

namespace rb::soundbank {

enum class Instrument {
  Kick,
  Snare,
  HatClosed,
  HatOpen,
  Shaker,
  Tom,
  Timpani,
  Crash,
  Bass,
  Lead,
  Pad,
  Strings,
  Pluck,
  Whistle,
  Brass,
  LowBrass,
  Bell,
};

struct Voice {
  double hz = 440.0;
  double gate = 0.25;  // seconds the note is held
  double velocity = 1.0;
  std::uint64_t seed = 1;
};

// Renders one note from its onset to the end of its release; the buffer length is the
// voice's whole duration. Drums ignore the pitch unless they are tuned (toms, timpani).
Buffer RenderVoice(Instrument instrument, const Voice& voice);

}  // namespace rb::soundbank
