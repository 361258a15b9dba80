/*
 * Turns phrases and chord charts into sequencer notes. Melody maps scale degrees to MIDI notes and
 * fits them to the chord that ChordAt finds, while Chords carries each bar's voicing into the
 * next. Ornament, Shifted and Concat work on motifs beforehand and return new ones, leaving their
 * input as it was.
 */
#include "Composition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace rb::soundbank {

Composition::Composition(Sequencer& sequencer, Scale scale, int beatsPerBar, std::vector<Chord> chart)
    : sequencer(sequencer), scale(scale), beatsPerBar(beatsPerBar), chart(std::move(chart)) {}

const Chord& Composition::ChordAt(double beat) const {
  // The small bias keeps a beat that rounding left just under a bar line in the bar it belongs to.
  // Beats outside the song use the first or last chord, so the chart must hold at least one.
  const int bar = static_cast<int>(std::floor(beat / beatsPerBar + 1e-9));
  return chart[static_cast<std::size_t>(std::clamp(bar, 0, Bars() - 1))];
}

void Composition::Melody(Instrument instrument, int bar, const Motif& motif, int degreeOffset, double strongEvery,
                         double velocity) {
  for (const MotifNote& n : motif) {
    const double beat = BarBeat(bar) + n.beat;
    const double inBar = std::fmod(n.beat, static_cast<double>(beatsPerBar));
    // Strength is judged within the bar. With four beats a bar and strongEvery 2, phrase beat 6
    // falls on 2 and is strong, while beat 5 falls on 1 and is not.
    const bool strong = std::fabs(std::fmod(inBar, strongEvery)) < 1e-6;
    const int midi = FitToChord(scale.Midi(n.degree + degreeOffset), ChordAt(beat), scale, strong);
    // Holding 92% of the written length leaves a gap before the next note.
    sequencer.Note(instrument, beat, n.beats * 0.92, midi, n.velocity * velocity);
  }
}

void Composition::Chords(Instrument instrument, int firstBar, int lastBar, int low, int voices, double velocity) {
  std::vector<int> previous;
  for (int bar = firstBar; bar <= lastBar; ++bar) {
    // Unlike ChordAt this does not clamp, so both bars must lie within the chart; lastBar is
    // included.
    const Chord& chord = chart[static_cast<std::size_t>(bar)];
    previous = VoiceLead(chord, previous, low, voices);
    for (int midi : previous) {
      sequencer.Note(instrument, BarBeat(bar), beatsPerBar, midi, velocity);
    }
  }
}

Motif Ornament(const Motif& motif, Rng& rng, double chance) {
  Motif out;
  for (std::size_t i = 0; i < motif.size(); ++i) {
    const MotifNote& n = motif[i];
    // One roll is drawn for every note, even those too short to change, so the random sequence
    // advances by the motif's length whatever gets ornamented.
    const double roll = rng.NextDouble();
    if (n.beats >= 1.0 && roll < chance) {
      // Turn: the note, its upper neighbour, back to the note.
      const double part = n.beats / 4.0;
      out.push_back({n.beat, part * 2.0, n.degree, n.velocity});
      out.push_back({n.beat + part * 2.0, part, n.degree + 1, n.velocity * 0.85});
      out.push_back({n.beat + part * 3.0, part, n.degree, n.velocity * 0.9});
      continue;
    }
    // Rolls below chance were taken by the turn, so this gets those from chance up to twice
    // chance. The degrees differ by exactly 2, which makes the halved sum exact: 2 and 4 give 3.
    if (i + 1 < motif.size() && n.beats >= 1.0 && roll < chance * 2.0 &&
        std::abs(motif[i + 1].degree - n.degree) == 2) {
      // Passing note through the gap of a third.
      const int between = (n.degree + motif[i + 1].degree) / 2;
      out.push_back({n.beat, n.beats / 2.0, n.degree, n.velocity});
      out.push_back({n.beat + n.beats / 2.0, n.beats / 2.0, between, n.velocity * 0.85});
      continue;
    }
    out.push_back(n);
  }
  return out;
}

Motif Shifted(const Motif& motif, double beats) {
  Motif out = motif;
  for (MotifNote& n : out) {
    n.beat += beats;
  }
  return out;
}

Motif Concat(const std::vector<Motif>& parts, double beatsPerPart) {
  Motif out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Spacing is fixed, whatever a part's own length: with 8 beats per part, the third starts at
    // beat 16.
    const Motif shifted = Shifted(parts[i], beatsPerPart * static_cast<double>(i));
    out.insert(out.end(), shifted.begin(), shifted.end());
  }
  return out;
}

}  // namespace rb::soundbank
