/*
 * Produces repeatable random numbers by stepping a 64-bit counter and scrambling its value; the
 * other draws are all built on NextU64.
 */
#include "Rng.h"

namespace rb::soundbank {

Rng::Rng(std::uint64_t seed) : state(seed) {}

std::uint64_t Rng::NextU64() {
  state += 0x9E3779B97F4A7C15ull;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double Rng::NextDouble() {
  // 53 random bits map exactly onto the doubles in [0, 1).
  return static_cast<double>(NextU64() >> 11) * (1.0 / 9007199254740992.0);
}

double Rng::Bipolar() { return NextDouble() * 2.0 - 1.0; }

// For n of 1 or less no draw is used up, so the following values do not shift.
int Rng::NextInt(int n) {
  if (n <= 1) {
    return 0;
  }
  return static_cast<int>(NextU64() % static_cast<std::uint64_t>(n));
}

double Rng::Range(double lo, double hi) { return lo + (hi - lo) * NextDouble(); }

std::uint64_t MixSeed(std::uint64_t a, std::uint64_t b) {
  Rng rng(a * 0xD1B54A32D192ED03ull + b);
  return rng.NextU64();
}

}  // namespace rb::soundbank
