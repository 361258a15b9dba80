/*
 * Renders single notes to mono buffers by direct synthesis. RenderVoice picks a function for the
 * instrument, and that function sizes its buffer, sets up its own oscillators, filters and
 * envelopes, then fills the samples in order. Drums run for fixed times and shape their level with
 * Decay, while most pitched voices take both length and level from an Adsr and the gate. Noise and
 * random values come from a generator seeded by the voice, and no state is kept between notes.
 * Order within a loop matters, because envelopes, phases and filters advance once per sample.
 */
#include "Instruments.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Adsr.h"
#include "Decay.h"
#include "OnePole.h"
#include "Oscillator.h"
#include "Rng.h"
#include "Svf.h"

namespace rb::soundbank {

namespace {

// Swept filters only need fresh coefficients every few samples; tan() per sample is wasted work.
constexpr int kControlRate = 8;

Buffer MakeBuffer(double seconds) { return Buffer(static_cast<std::size_t>(SecondsToSamples(seconds)), 0.0f); }

double T(std::size_t i) { return static_cast<double>(i) / kSampleRate; }

// A sine falling from 172 Hz towards 47 Hz, plus a few milliseconds of high-passed noise for the
// beater. Phase is accumulated rather than computed as frequency times time, because the frequency
// changes at each sample and a product would distort the sweep.
Buffer Kick(const Voice& v) {
  Buffer out = MakeBuffer(0.5);
  Rng rng(v.seed);
  OnePole clickTone(3000.0);
  Decay sweep(0.032);
  Decay ring(0.26);
  Decay snap(0.004);
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double hz = 47.0 + 125.0 * sweep.Next();
    phase += hz / kSampleRate;
    const double body = SinTurns(phase) * ring.Next();
    const double click = clickTone.High(rng.Bipolar()) * snap.Next() * 0.5;
    // Dividing by SoftClip(1.6), about 0.945, brings a peak of 1 back to 1 after the saturation,
    // so the drive changes the tone more than the level.
    out[i] = static_cast<float>(SoftClip(1.6 * (body + click)) / SoftClip(1.6) * v.velocity);
  }
  return out;
}

Buffer Snare(const Voice& v) {
  Buffer out = MakeBuffer(0.4);
  Rng rng(v.seed);
  Svf noiseBand(2800.0, 0.55);
  OnePole lowCut(600.0);
  Decay dropEnv(0.01);
  Decay toneEnv(0.055);
  Decay rattle(0.11);
  double p1 = 0.0;
  double p2 = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    // Both drum-head tones start 25% sharp and settle: the lower one falls from 225 Hz to 180 Hz.
    const double drop = 1.0 + 0.25 * dropEnv.Next();
    p1 += 180.0 * drop / kSampleRate;
    p2 += 315.0 * drop / kSampleRate;
    const double tone = (0.7 * SinTurns(p1) + 0.35 * SinTurns(p2)) * toneEnv.Next();
    const double noise = lowCut.High(noiseBand.Band(rng.Bipolar()) * 1.6 + rng.Bipolar() * 0.25);
    // The 2 ms ramp applies to the noise alone; the tones start from zero phase and need none.
    const double noiseEnv = rattle.Next() * (t < 0.002 ? t / 0.002 : 1.0);
    out[i] = static_cast<float>((0.5 * tone + 0.9 * noise * noiseEnv) * v.velocity);
  }
  return out;
}

// Closed and open hats share this code and differ in decay and length. One noise sample feeds both
// filters, so the bright resonance follows the same hiss instead of adding a second source.
Buffer Hat(const Voice& v, double decay, double seconds) {
  Buffer out = MakeBuffer(seconds);
  Rng rng(v.seed);
  Svf highPass(6800.0, 0.8);
  Svf sheen(9000.0, 2.0);
  Decay fall(decay);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    const double n = rng.Bipolar();
    const double s = highPass.High(n) * 0.8 + sheen.Band(n) * 0.5;
    const double env = fall.Next() * std::min(1.0, t / 0.0008);
    out[i] = static_cast<float>(s * env * v.velocity);
  }
  return out;
}

Buffer Shaker(const Voice& v) {
  Buffer out = MakeBuffer(0.14);
  Rng rng(v.seed);
  Svf band(5200.0, 1.2);
  Decay fall(0.035);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    // The slow 12 ms rise makes a swish rather than a tick. The decay runs meanwhile, so the peak
    // is about 0.7, not 1.
    const double env = std::min(1.0, t / 0.012) * fall.Next();
    out[i] = static_cast<float>(band.Band(rng.Bipolar()) * 1.4 * env * v.velocity);
  }
  return out;
}

Buffer Tom(const Voice& v) {
  Buffer out = MakeBuffer(0.7);
  Rng rng(v.seed);
  OnePole skin(1100.0);
  Decay bend(0.018);
  Decay ring(0.3);
  Decay slapEnv(0.02);
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // The pitch starts about 55% above the note and drops to it with an 18 ms time constant.
    phase += v.hz * (1.0 + 0.55 * bend.Next()) / kSampleRate;
    const double body = SinTurns(phase) * ring.Next();
    const double slap = skin.Low(rng.Bipolar()) * slapEnv.Next() * 0.9;
    out[i] = static_cast<float>(SoftClip(1.3 * (body + slap)) * v.velocity);
  }
  return out;
}

Buffer Timpani(const Voice& v) {
  // Mode ratios of a tuned kettle drum: the strong partials sit near a harmonic series.
  constexpr std::array<double, 5> kRatio{1.0, 1.504, 1.742, 2.0, 2.245};
  constexpr std::array<double, 5> kAmp{1.0, 0.55, 0.3, 0.22, 0.14};
  constexpr std::array<double, 5> kDecay{1.3, 0.8, 0.6, 0.5, 0.35};
  Buffer out = MakeBuffer(1.8);
  Rng rng(v.seed);
  OnePole mallet(700.0);
  std::array<double, 5> phase{};
  // Decay has no default constructor, so each element is built explicitly. The entries must stay
  // in step with kRatio and kAmp, since index k ties a partial's pitch, level and decay together.
  std::array<Decay, 5> decays{Decay(kDecay[0]), Decay(kDecay[1]), Decay(kDecay[2]), Decay(kDecay[3]), Decay(kDecay[4])};
  Decay glideEnv(0.06);
  Decay malletEnv(0.012);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    // One glide scales all partials, so the drum starts 3% sharp without changing the ratios
    // between them.
    const double glide = 1.0 + 0.03 * glideEnv.Next();
    double s = 0.0;
    for (std::size_t k = 0; k < kRatio.size(); ++k) {
      phase[k] += v.hz * kRatio[k] * glide / kSampleRate;
      s += kAmp[k] * SinTurns(phase[k]) * decays[k].Next();
    }
    s += mallet.Low(rng.Bipolar()) * malletEnv.Next() * 1.5;
    const double attack = std::min(1.0, t / 0.003);
    out[i] = static_cast<float>(0.6 * s * attack * v.velocity);
  }
  return out;
}

Buffer Crash(const Voice& v) {
  Buffer out = MakeBuffer(2.2);
  Rng rng(v.seed);
  Svf high(3800.0, 0.7);
  Svf ring(6200.0, 3.0);
  Decay fall(0.7);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    const double n = rng.Bipolar();
    const double env = fall.Next() * std::min(1.0, t / 0.002);
    out[i] = static_cast<float>((high.High(n) * 0.7 + ring.Band(n) * 0.6) * env * v.velocity);
  }
  return out;
}

Buffer Bass(const Voice& v) {
  const Adsr amp(0.004, 0.18, 0.7, 0.07);
  Buffer out = MakeBuffer(amp.Length(v.gate));
  Oscillator saw;
  Oscillator sub;
  Svf filter;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    // The test passes at sample 0, so the filter has its parameters before the first call to Low.
    // At 55 Hz and full velocity the cutoff starts at 1542.5 Hz and falls towards 242.5 Hz, which
    // gives the note its bite. Velocity therefore sets brightness as well as loudness.
    if (i % kControlRate == 0) {
      filter.SetParams(160.0 + v.hz * 1.5 + 1300.0 * v.velocity * std::exp(-t / 0.09), 0.9);
    }
    const double raw = 0.7 * saw.Saw(v.hz) + 0.6 * sub.Sine(v.hz);
    const double s = filter.Low(raw) * amp.Level(t, v.gate);
    // The envelope is applied before the saturation, so the drive eases off as the note fades.
    out[i] = static_cast<float>(SoftClip(1.4 * s) * v.velocity);
  }
  return out;
}

// Pitch wobble that fades in after the note speaks; refreshed at control rate.
class Vibrato {
 public:
  Vibrato(double delay, double rate, double depthSemitones) : delay(delay), rate(rate), depth(depthSemitones) {}

  // Call this for every sample from 0 upwards: the ratio is recomputed only when i is a multiple
  // of 8 and reused in between, so skipped calls can leave it stale. For the lead, the wobble
  // starts at 0.22 s, is full at 0.52 s and reaches about 1.3% either way.
  double Ratio(std::size_t i) {
    if (i % kControlRate == 0) {
      const double t = T(i);
      const double fadeIn = std::clamp((t - delay) / 0.3, 0.0, 1.0);
      // 2^(x/12) to first order; x stays under a quarter tone, so the error is inaudible.
      ratio = 1.0 + 0.0577622650466621 * depth * fadeIn * SinTurns(rate * t);
    }
    return ratio;
  }

 private:
  double delay;
  double rate;
  double depth;
  double ratio = 1.0;
};

Buffer Lead(const Voice& v) {
  const Adsr amp(0.012, 0.3, 0.72, 0.16);
  Buffer out = MakeBuffer(amp.Length(v.gate));
  Oscillator a(0.0);
  Oscillator b(0.37);
  Oscillator c(0.61);
  Svf filter;
  constexpr double kDetune = 1.0037;  // about 6 cents: a little chorus, still in tune
  Vibrato vibrato(0.22, 5.5, 0.22);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    const double hz = v.hz * vibrato.Ratio(i);
    if (i % kControlRate == 0) {
      filter.SetParams(700.0 + v.hz * 1.6 + 2200.0 * std::exp(-t / 0.2) * v.velocity, 1.1);
    }
    // The saws are detuned in opposite directions, which keeps the perceived pitch centred, and
    // the square sounds an octave below.
    const double raw = 0.5 * a.Saw(hz * kDetune) + 0.5 * b.Saw(hz / kDetune) + 0.3 * c.Square(hz * 0.5);
    out[i] = static_cast<float>(filter.Low(raw) * amp.Level(t, v.gate) * v.velocity);
  }
  return out;
}

// Pad and strings share this voice, differing in envelope, cutoff and vibrato; a depth of 0 holds
// the ratio at 1. The cutoff is fixed for the whole note, so the filters are set up once.
Buffer PadLike(const Voice& v, const Adsr& amp, double cutoff, double vibratoDepth) {
  Buffer out = MakeBuffer(amp.Length(v.gate));
  Rng rng(v.seed);
  // Braced initialisers are evaluated left to right, so a given seed hands each oscillator the
  // same draw every time.
  std::array<Oscillator, 3> osc{Oscillator(rng.NextDouble()), Oscillator(rng.NextDouble()),
                                Oscillator(rng.NextDouble())};
  constexpr std::array<double, 3> kSpread{1.0, 1.0052, 0.9948};
  Svf filter(cutoff + v.hz * 0.6, 0.7);
  Svf filter2(cutoff + v.hz * 0.6, 0.7);
  Vibrato vibrato(0.4, 4.7, vibratoDepth);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    const double hz = v.hz * vibrato.Ratio(i);
    double raw = 0.0;
    for (std::size_t k = 0; k < osc.size(); ++k) {
      raw += osc[k].Saw(hz * kSpread[k]);
    }
    // Two filters in series give a steeper roll-off than one. Dividing by 3 keeps the sum of the
    // saws within the range of a single saw.
    out[i] = static_cast<float>(filter2.Low(filter.Low(raw / 3.0)) * amp.Level(t, v.gate) * v.velocity);
  }
  return out;
}

Buffer Pluck(const Voice& v) {
  // Karplus-Strong string: noise burst circulating in a tuned, lossy delay loop.
  const double ring = std::clamp(2.6 - v.hz / 500.0, 0.9, 2.6);
  const double seconds = std::min(v.gate, ring) + 0.25;
  Buffer out = MakeBuffer(seconds);
  Rng rng(v.seed);
  const double period = kSampleRate / v.hz;
  const double loopDelay = period - 0.5;  // the averaging filter adds half a sample
  // The line holds whole samples and the allpass supplies the rest. At 440 Hz the period is 50.11
  // samples, so loopDelay is 49.61, length 49 and frac 0.61. Subtracting 0.1 before rounding down
  // keeps frac at 0.1 or more, which holds the coefficient away from 1, where the allpass would
  // ring.
  const int length = std::max(2, static_cast<int>(std::floor(loopDelay - 0.1)));
  const double frac = loopDelay - length;
  const double apCoeff = (1.0 - frac) / (1.0 + frac);
  std::vector<double> line(static_cast<std::size_t>(length), 0.0);
  // Harder plucks let more high frequencies into the initial burst, so they sound brighter as well
  // as louder.
  OnePole excite(1500.0 + 4000.0 * v.velocity);
  for (double& s : line) {
    s = excite.Low(rng.Bipolar());
  }
  // The gain per trip round the loop that brings the string down by 60 dB, a factor of 10^-3, in
  // ring seconds. At 440 Hz with a ring of 1.72 s it is about 0.991. Once the gate ends, dampLoss
  // does the same in 0.12 s.
  const double heldLoss = std::pow(10.0, -3.0 * period / (ring * kSampleRate));
  const double dampLoss = std::pow(10.0, -3.0 * period / (0.12 * kSampleRate));
  double prev = 0.0;
  double apIn = 0.0;
  double apOut = 0.0;
  std::size_t pos = 0;
  OnePole dc(30.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    const double cur = line[pos];
    const double loss = t < v.gate ? heldLoss : dampLoss;
    // Averaging neighbouring samples removes high frequencies a little on each trip, so the tone
    // mellows as it rings. It needs the old prev, which is why prev is updated afterwards.
    const double averaged = 0.5 * (cur + prev) * loss;
    prev = cur;
    // First-order allpass supplies the fractional part of the delay so every note is in tune.
    const double tuned = apCoeff * averaged + apIn - apCoeff * apOut;
    apIn = averaged;
    apOut = tuned;
    // The slot just read is overwritten, so this value returns after one full pass of the line.
    line[pos] = tuned;
    if (++pos == line.size()) {
      pos = 0;
    }
    // The averaging filter passes a constant offset, so any mean in the noise burst would
    // circulate with the string; the high-pass keeps it out of the output.
    out[i] = static_cast<float>(dc.High(cur) * v.velocity);
  }
  FadeEdges(out, 0.0, 0.02);
  return out;
}

Buffer Whistle(const Voice& v) {
  const Adsr amp(0.035, 0.1, 0.85, 0.07);
  Buffer out = MakeBuffer(amp.Length(v.gate));
  Rng rng(v.seed);
  Svf breath(v.hz * 2.0, 3.0);
  Vibrato vibrato(0.25, 5.2, 0.12);
  Decay chiffEnv(0.02);
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    phase += v.hz * vibrato.Ratio(i) / kSampleRate;
    // Wrapping at whole turns is inaudible in the overtones too, since they use whole multiples of
    // the phase.
    phase -= std::floor(phase);
    const double tone = SinTurns(phase) + 0.16 * SinTurns(2.0 * phase) + 0.05 * SinTurns(3.0 * phase);
    // Breath noise is strongest at the onset, at 0.58, and settles to a steady 0.08 under the
    // tone.
    const double chiff = chiffEnv.Next() * 0.5 + 0.08;
    const double air = breath.Band(rng.Bipolar()) * chiff;
    out[i] = static_cast<float>((0.8 * tone + air) * amp.Level(t, v.gate) * v.velocity);
  }
  return out;
}

Buffer BrassLike(const Voice& v, double brightness, double subLevel) {
  const Adsr amp(0.04, 0.25, 0.78, 0.14);
  Buffer out = MakeBuffer(amp.Length(v.gate));
  Rng rng(v.seed);
  Oscillator a(rng.NextDouble());
  Oscillator b(rng.NextDouble());
  Oscillator sub(0.0);
  Svf filter;
  constexpr double kDetune = 1.0029;
  Vibrato vibrato(0.35, 5.0, 0.1);
  Decay scoop(0.035);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    const double env = amp.Level(t, v.gate);
    // Lips land slightly flat and settle: the scoop that makes a synth tone read as brass.
    const double hz = v.hz * (1.0 - 0.018 * scoop.Next()) * vibrato.Ratio(i);
    if (i % kControlRate == 0) {
      // The cutoff follows the envelope, so louder moments are brighter. At 220 Hz with brightness
      // 5 and full velocity it peaks at 1520 Hz and settles near 1278 Hz at the sustain level.
      filter.SetParams(200.0 + v.hz * (1.0 + brightness * env * v.velocity), 0.85);
    }
    const double raw = 0.5 * a.Saw(hz * kDetune) + 0.5 * b.Saw(hz / kDetune) + subLevel * sub.Sine(hz * 0.5);
    out[i] = static_cast<float>(SoftClip(1.3 * filter.Low(raw) * env) * v.velocity);
  }
  return out;
}

Buffer Bell(const Voice& v) {
  // Inharmonic partials with faster decay up high: reads as struck metal.
  constexpr std::array<double, 5> kRatio{1.0, 2.0, 2.756, 4.07, 5.4};
  constexpr std::array<double, 5> kAmp{1.0, 0.45, 0.35, 0.2, 0.12};
  constexpr std::array<double, 5> kDecay{0.9, 0.55, 0.35, 0.2, 0.12};
  // The gate only sets how long the buffer lasts; it does not damp the partials.
  const double length = std::clamp(v.gate + 0.9, 0.3, 2.0);
  Buffer out = MakeBuffer(length);
  std::array<double, 5> phase{};
  std::array<Decay, 5> decays{Decay(kDecay[0]), Decay(kDecay[1]), Decay(kDecay[2]), Decay(kDecay[3]), Decay(kDecay[4])};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    double s = 0.0;
    for (std::size_t k = 0; k < kRatio.size(); ++k) {
      const double fall = decays[k].Next();
      // Partials above 9922.5 Hz are left out, before they reach half the sample rate and fold
      // back as false tones. For a 2000 Hz bell the 5.4 partial, at 10800 Hz, is dropped and the
      // 4.07 one stays.
      if (v.hz * kRatio[k] > 0.45 * kSampleRate) {
        continue;
      }
      phase[k] += v.hz * kRatio[k] / kSampleRate;
      s += kAmp[k] * SinTurns(phase[k]) * fall;
    }
    const double attack = std::min(1.0, t / 0.0015);
    out[i] = static_cast<float>(0.5 * s * attack * v.velocity);
  }
  // The buffer can end while the low partials still ring, so the last 50 ms are faded to zero.
  FadeEdges(out, 0.0, 0.05);
  return out;
}

}  // namespace

Buffer RenderVoice(Instrument instrument, const Voice& voice) {
  switch (instrument) {
    case Instrument::Kick:
      return Kick(voice);
    case Instrument::Snare:
      return Snare(voice);
    case Instrument::HatClosed:
      return Hat(voice, 0.022, 0.09);
    case Instrument::HatOpen:
      return Hat(voice, 0.16, 0.5);
    case Instrument::Shaker:
      return Shaker(voice);
    case Instrument::Tom:
      return Tom(voice);
    case Instrument::Timpani:
      return Timpani(voice);
    case Instrument::Crash:
      return Crash(voice);
    case Instrument::Bass:
      return Bass(voice);
    case Instrument::Lead:
      return Lead(voice);
    case Instrument::Pad:
      return PadLike(voice, Adsr(0.3, 0.6, 0.8, 0.7), 900.0, 0.0);
    case Instrument::Strings:
      return PadLike(voice, Adsr(0.18, 0.4, 0.85, 0.5), 650.0, 0.12);
    case Instrument::Pluck:
      return Pluck(voice);
    case Instrument::Whistle:
      return Whistle(voice);
    case Instrument::Brass:
      return BrassLike(voice, 5.0, 0.0);
    case Instrument::LowBrass:
      return BrassLike(voice, 3.0, 0.35);
    case Instrument::Bell:
      return Bell(voice);
  }
  // A value outside the enum gives an empty buffer.
  return {};
}

}  // namespace rb::soundbank
