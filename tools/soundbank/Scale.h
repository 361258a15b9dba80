#pragma once

#include <array>

namespace rb::soundbank {

// A seven-note mode rooted on a MIDI note; degrees count from 0 and may run past the octave either way.
class Scale {
 public:
  static constexpr std::array<int, 7> kMajor{0, 2, 4, 5, 7, 9, 11};
  static constexpr std::array<int, 7> kMinor{0, 2, 3, 5, 7, 8, 10};

  Scale(int tonicMidi, const std::array<int, 7>& steps);

  int Midi(int degree) const;
  bool Contains(int midi) const;

 private:
  int tonic;
  std::array<int, 7> steps;
};

}  // namespace rb::soundbank
