/*
 * Converts scale degrees to MIDI notes and tests notes by their distance above the tonic.
 */
#include "Scale.h"

#include <algorithm>

namespace rb::soundbank {

Scale::Scale(int tonicMidi, const std::array<int, 7>& steps) : tonic(tonicMidi), steps(steps) {}

int Scale::Midi(int degree) const {
  // Rounds down for negatives to keep index within 0 to 6: degree -1 gives octave -1, index 6.
  const int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  const int index = degree - octave * 7;
  return tonic + octave * 12 + steps[static_cast<std::size_t>(index)];
}

bool Scale::Contains(int midi) const {
  const int pc = (((midi - tonic) % 12) + 12) % 12;
  return std::find(steps.begin(), steps.end(), pc) != steps.end();
}

}  // namespace rb::soundbank
