#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "Dsp.h"
#include "Instruments.h"

namespace rb::soundbank {

struct NoteEvent {
  Instrument instrument;
  double beat;
  double beats;
  double midi;
  double velocity;
};

// Collects notes on a beat grid and renders them into a dry bus and a reverb send bus.
class Sequencer {
 public:
  struct Mix {
    Buffer dry;
    Buffer send;
  };

  Sequencer(double bpm, std::uint64_t seed);

  void SetChannel(Instrument instrument, double gain, double send);
  // Small seeded timing and loudness drift so repeated bars do not sound machine-stamped.
  void SetHumanize(double timingSeconds, double velocityAmount);

  void Note(Instrument instrument, double beat, double beats, double midi, double velocity);
  void Hit(Instrument instrument, double beat, double velocity, double midi = 60.0);
  // One character per step: 'X' accent, 'x' normal, 'o' ghost, anything else a rest.
  void Pattern(Instrument instrument, double startBeat, std::string_view steps, double stepBeats, double velocity,
               double midi = 60.0);

  double BeatSeconds() const { return 60.0 / bpm; }
  int SampleAt(double beat) const;

  // Buses are long enough for the last note's release plus tailSeconds.
  Mix Render(double totalBeats, double tailSeconds) const;

 private:
  struct Channel {
    double gain = 1.0;
    double send = 0.0;
  };

  double bpm;
  std::uint64_t seed;
  double timingJitter = 0.0;
  double velocityJitter = 0.0;
  std::map<Instrument, Channel> channels;
  std::vector<NoteEvent> notes;
};

}  // namespace rb::soundbank
