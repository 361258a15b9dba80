#pragma once

#include <vector>

#include "Scale.h"

namespace rb::soundbank {

struct Chord {
  int root = 60;                        // MIDI note of the root in the bass register
  std::vector<int> intervals{0, 4, 7};  // semitones above the root

  static Chord Major(int root) { return Chord{root, {0, 4, 7}}; }
  static Chord Minor(int root) { return Chord{root, {0, 3, 7}}; }

  bool Has(int midi) const;
  // The chord tone nearest to midi; ties go down, which keeps cadences falling.
  int Nearest(int midi) const;
  // Chord tones in [low, high).
  std::vector<int> TonesIn(int low, int high) const;
};

// Bends a melody note onto the harmony: on strong beats it snaps to the nearest chord tone, and
// on any beat a scale note a semitone from a chromatic chord tone takes that tone (the raised
// leading note over a major dominant, for one).
int FitToChord(int midi, const Chord& chord, const Scale& scale, bool strongBeat);

// Chooses the inversion of chord, inside [low, low + 15), that moves least from previous.
std::vector<int> VoiceLead(const Chord& chord, const std::vector<int>& previous, int low, int voices);

}  // namespace rb::soundbank
