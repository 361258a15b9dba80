#pragma once

#include <array>
#include <vector>

namespace rb::soundbank {

// Small mono room: parallel damped combs into series allpasses. Enough to put the instruments in
// one space without smearing the drums.
class Reverb {
 public:
  Reverb(double roomSize, double damping);

  double Process(double x);

 private:
  struct Comb {
    std::vector<double> line;
    std::size_t pos = 0;
    double filtered = 0.0;
  };
  struct Allpass {
    std::vector<double> line;
    std::size_t pos = 0;
  };

  std::array<Comb, 6> combs;
  std::array<Allpass, 3> allpasses;
  std::vector<double> preDelay;
  std::size_t preDelayPos = 0;
  double feedback;
  double damping;
};

}  // namespace rb::soundbank
