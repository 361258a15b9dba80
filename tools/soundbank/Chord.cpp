/*
 * Matches notes to chords by pitch class, so the octave of a chord's root does not matter. Has is
 * the test the rest is built on: Nearest searches outward with it, and TonesIn collects the
 * matches in a range. FitToChord uses it to bend melody notes, and VoiceLead picks among the runs
 * that TonesIn yields.
 */
#include "Chord.h"

#include <cstdlib>

namespace rb::soundbank {

namespace {

// The % operator keeps the sign of midi, so -1 gives -1; adding 12 and reducing again gives 11.
int PitchClass(int midi) { return ((midi % 12) + 12) % 12; }

}  // namespace

bool Chord::Has(int midi) const {
  for (int interval : intervals) {
    if (PitchClass(root + interval) == PitchClass(midi)) {
      return true;
    }
  }
  return false;
}

int Chord::Nearest(int midi) const {
  for (int distance = 0; distance < 12; ++distance) {
    if (Has(midi - distance)) {
      return midi - distance;
    }
    if (Has(midi + distance)) {
      return midi + distance;
    }
  }
  // Reached only when the chord has no intervals, since a tone of a given pitch class is at most
  // six semitones away.
  return midi;
}

std::vector<int> Chord::TonesIn(int low, int high) const {
  std::vector<int> tones;
  for (int m = low; m < high; ++m) {
    if (Has(m)) {
      tones.push_back(m);
    }
  }
  return tones;
}

int FitToChord(int midi, const Chord& chord, const Scale& scale, bool strongBeat) {
  if (chord.Has(midi)) {
    return midi;
  }
  // Up is tried before down. Over E major, a G (67) becomes G sharp (68) if the scale lacks that
  // note.
  for (int delta : {1, -1}) {
    if (chord.Has(midi + delta) && !scale.Contains(midi + delta)) {
      return midi + delta;
    }
  }
  return strongBeat ? chord.Nearest(midi) : midi;
}

std::vector<int> VoiceLead(const Chord& chord, const std::vector<int>& previous, int low, int voices) {
  const std::vector<int> tones = chord.TonesIn(low, low + 15);
  std::vector<int> best;
  int bestCost = 1 << 30;
  // Every run of `voices` consecutive chord tones is one inversion in close position.
  for (std::size_t start = 0; start + static_cast<std::size_t>(voices) <= tones.size(); ++start) {
    std::vector<int> candidate(tones.begin() + static_cast<std::ptrdiff_t>(start),
                               tones.begin() + static_cast<std::ptrdiff_t>(start) + voices);
    int cost = 0;
    for (std::size_t i = 0; i < candidate.size(); ++i) {
      // With no previous voice to follow, voices are drawn towards the middle of the range. For C
      // major from low 48 with three voices, {48, 52, 55} costs 10 and {52, 55, 60} costs 8, so
      // the second wins.
      const int reference = i < previous.size() ? previous[i] : low + 7;
      cost += std::abs(candidate[i] - reference);
    }
    // The strict comparison keeps the lower inversion on a tie. With fewer tones than voices the
    // loop never runs and the result is empty.
    if (cost < bestCost) {
      bestCost = cost;
      best = candidate;
    }
  }
  return best;
}

}  // namespace rb::soundbank
