#pragma once

#include <cstdint>
#include <vector>

#include "Chord.h"
#include "Instruments.h"
#include "Rng.h"
#include "Scale.h"
#include "Sequencer.h"

namespace rb::soundbank {

// One melody note in scale degrees; beat is relative to the start of the phrase.
struct MotifNote {
  double beat;
  double beats;
  int degree;
  double velocity = 0.8;
};

using Motif = std::vector<MotifNote>;

// A song laid out bar by bar over a chord chart; melodies are written in scale degrees and bent
// onto the chord under each note when they are placed.
class Composition {
 public:
  Composition(Sequencer& sequencer, Scale scale, int beatsPerBar, std::vector<Chord> chart);

  int Bars() const { return static_cast<int>(chart.size()); }
  double TotalBeats() const { return static_cast<double>(Bars() * beatsPerBar); }
  double BarBeat(int bar) const { return static_cast<double>(bar * beatsPerBar); }
  const Chord& ChordAt(double beat) const;

  // Places a phrase starting at bar; degreeOffset transposes diatonically (7 = an octave up).
  // Beats that are multiples of strongEvery count as strong.
  void Melody(Instrument instrument, int bar, const Motif& motif, int degreeOffset, double strongEvery,
              double velocity);

  // Close-position chords, voice-led from bar to bar, one note per chord tone.
  void Chords(Instrument instrument, int firstBar, int lastBar, int low, int voices, double velocity);

 private:
  Sequencer& sequencer;
  Scale scale;
  int beatsPerBar;
  std::vector<Chord> chart;
};

// Seeded variations that keep a phrase recognisable: a long note broken into a neighbour-note
// turn, or a passing note filling a leap.
Motif Ornament(const Motif& motif, Rng& rng, double chance);
Motif Shifted(const Motif& motif, double beats);
Motif Concat(const std::vector<Motif>& parts, double beatsPerPart);

}  // namespace rb::soundbank
