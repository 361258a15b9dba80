#pragma once

namespace rb::soundbank {

// Trapezoidal state-variable filter: stays stable under fast cutoff sweeps, which swooshes and
// filter envelopes rely on.
class Svf {
 public:
  struct Output {
    double low;
    double band;
    double high;
  };

  Svf() = default;
  Svf(double cutoffHz, double q);

  // q of 0.707 is flat; higher values ring. Cutoff is kept below Nyquist.
  void SetParams(double cutoffHz, double q);
  Output Process(double x);
  double Low(double x) { return Process(x).low; }
  double Band(double x) { return Process(x).band; }
  double High(double x) { return Process(x).high; }
  void Reset();

 private:
  double g = 0.0;
  double k = 1.414;
  double a1 = 0.0;
  double a2 = 0.0;
  double a3 = 0.0;
  double ic1 = 0.0;
  double ic2 = 0.0;
};

}  // namespace rb::soundbank
