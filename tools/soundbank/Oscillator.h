#pragma once

namespace rb::soundbank {

// Phase accumulator with band-limited saw and square; frequency may change every sample.
class Oscillator {
 public:
  explicit Oscillator(double phase = 0.0) : phase(phase) {}

  double Sine(double hz);
  double Saw(double hz);
  double Square(double hz, double pulseWidth = 0.5);
  double Triangle(double hz);

 private:
  double Advance(double hz);

  double phase;
};

}  // namespace rb::soundbank
