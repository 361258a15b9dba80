#pragma once

#include <cstdint>

namespace rb::soundbank {

// splitmix64: tiny, fast and bit-identical everywhere, which is all the bank needs.
class Rng {
 public:
  explicit Rng(std::uint64_t seed);

  std::uint64_t NextU64();
  // Uniform in [0, 1).
  double NextDouble();
  // Uniform in [-1, 1).
  double Bipolar();
  // Uniform whole number in [0, n); n must be positive.
  int NextInt(int n);
  double Range(double lo, double hi);

 private:
  std::uint64_t state;
};

// Derives an independent stream seed so that each voice owns its noise.
std::uint64_t MixSeed(std::uint64_t a, std::uint64_t b);

}  // namespace rb::soundbank
