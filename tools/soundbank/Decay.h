#pragma once

namespace rb::soundbank {

// exp(-t / seconds) sampled at the bank's rate, by repeated multiplication: one multiply a sample
// instead of a libm call.
class Decay {
 public:
  explicit Decay(double seconds);

  double Next() {
    const double out = value;
    value *= factor;
    return out;
  }

 private:
  double factor;
  double value = 1.0;
};

}  // namespace rb::soundbank
