/*
 * Turns one 64-bit seed into a repeatable stream of numbers. Seed fills the two state words,
 * NextU64 advances them, and every other draw goes through it, so each draw moves the sequence on.
 */
#include "engine/core/Random.h"

namespace rb {

namespace {
std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

void Random::Seed(std::uint64_t s) {
  seed = s;
  std::uint64_t x = s;
  state[0] = SplitMix(x);
  state[1] = SplitMix(x);
  // An all-zero state would yield zero for ever.
  if (state[0] == 0 && state[1] == 0) state[1] = 1;
}

std::uint64_t Random::NextU64() {
  // xoroshiro128+ : fast, fixed arithmetic, the same everywhere.
  std::uint64_t s0 = state[0];
  std::uint64_t s1 = state[1];
  std::uint64_t result = s0 + s1;
  s1 ^= s0;
  state[0] = ((s0 << 24) | (s0 >> 40)) ^ s1 ^ (s1 << 16);
  state[1] = (s1 << 37) | (s1 >> 27);
  return result;
}

std::uint32_t Random::NextU32() { return static_cast<std::uint32_t>(NextU64() >> 32); }

int Random::Range(int n) {
  if (n <= 0) return 0;
  auto bound = static_cast<std::uint32_t>(n);
  std::uint64_t m = static_cast<std::uint64_t>(NextU32()) * bound;
  auto low = static_cast<std::uint32_t>(m);
  if (low < bound) {
    // For n = 6 this is 2^32 mod 6 = 4, so low halves 0 to 3 are redrawn; the threshold stays
    // below bound, hence the cheap test first.
    std::uint32_t threshold = (0u - bound) % bound;
    while (low < threshold) {
      m = static_cast<std::uint64_t>(NextU32()) * bound;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<int>(m >> 32);
}

float Random::Value() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }

}  // namespace rb
