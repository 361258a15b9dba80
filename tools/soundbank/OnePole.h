#pragma once

namespace rb::soundbank {

// Gentle 6 dB/octave smoothing, used for tone shaping and DC removal.
class OnePole {
 public:
  OnePole() = default;
  explicit OnePole(double cutoffHz);

  void SetCutoff(double cutoffHz);
  double Low(double x);
  double High(double x) { return x - Low(x); }

 private:
  double coeff = 0.0;
  double state = 0.0;
};

}  // namespace rb::soundbank
