// Random: the engine's one seeded generator. The same seed gives the same sequence on every machine.
#pragma once

#include <cstdint>

namespace rb {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { Seed(seed); }
  void Seed(std::uint64_t seed);
  std::uint64_t Seed() const { return seed; }
  std::uint32_t NextU32();
  std::uint64_t NextU64();
  // Uniform whole number in [0, n), unbiased (Lemire's multiply with rejection); 0 when n <= 0.
  int Range(int n);
  // Uniform whole number in [lo, hi); lo when the range is empty.
  int Range(int lo, int hi) { return hi <= lo ? lo : lo + Range(hi - lo); }
  // Uniform float in [0, 1) from 24 random bits, and in [lo, hi).
  float Value();
  float Range(float lo, float hi) { return lo + (hi - lo) * Value(); }

  // The whole generator, so that a replay can start exactly where a recording did.
  struct State {
    std::uint64_t seed = 1;
    std::uint64_t s0 = 0;
    std::uint64_t s1 = 0;
    bool operator==(const State&) const = default;
  };
  State GetState() const { return {seed, state[0], state[1]}; }
  void SetState(const State& s) {
    seed = s.seed;
    state[0] = s.s0;
    state[1] = (s.s0 == 0 && s.s1 == 0) ? 1 : s.s1;
  }

 private:
  std::uint64_t seed = 1;
  std::uint64_t state[2] = {0, 0};
};

}  // namespace rb
