#pragma once

namespace rb::soundbank {

// Stateless envelope: the level is a function of time since note-on and the gate length, so a
// voice can be rendered in any order.
class Adsr {
 public:
  Adsr(double attack, double decay, double sustain, double release);

  double Level(double t, double gate) const;
  // How long a note with this gate sounds, release included.
  double Length(double gate) const { return gate + release; }
  double Release() const { return release; }

 private:
  double HeldLevel(double t) const;

  double attack;
  double decay;
  double sustain;
  double release;
};

}  // namespace rb::soundbank
