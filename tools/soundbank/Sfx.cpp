/*
 * Synthesises the one-shot effects sample by sample, mixing filtered noise, sine partials,
 * oscillators and rendered bell voices under time envelopes. Every effect starts from a buffer of
 * fixed length and ends in Finish, which filters, fades and normalises it. The numbered effects
 * pick a row from a local table and clamp the variant to its range. Random generators get fixed
 * seeds, some offset by the variant, and are drawn in a set order, so adding, removing or moving a
 * draw changes the noise that follows.
 */
#include "Sfx.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Adsr.h"
#include "Instruments.h"
#include "OnePole.h"
#include "Oscillator.h"
#include "Reverb.h"
#include "Rng.h"
#include "Svf.h"

namespace rb::soundbank {

namespace {

// Samples between updates of swept filter settings, not a rate in hertz. Sample 0 passes the i % 8
// test, so filters built without settings get them before their first input; until then their low
// and band outputs are zero.
constexpr int kControlRate = 8;

Buffer MakeBuffer(double seconds) { return Buffer(static_cast<std::size_t>(SecondsToSamples(seconds)), 0.0f); }

double T(std::size_t i) { return static_cast<double>(i) / kSampleRate; }

// Fixed peak per family keeps relative loudness sane in the game's mix.
Buffer Finish(Buffer buffer, double peakDb) {
  // Strips offset and rumble below roughly 25 Hz. Normalising has to come last, since both the
  // high-pass and the fades can change the peak.
  OnePole dc(25.0);
  for (float& s : buffer) {
    s = static_cast<float>(dc.High(s));
  }
  FadeEdges(buffer, 0.0003, 0.012);
  NormalizePeak(buffer, peakDb);
  return buffer;
}

// Works in place: the dry signal keeps its level and the wet part is added on top. The buffer does
// not grow, so a tail still sounding at the end is cut there.
void AddReverb(Buffer& buffer, double room, double wet) {
  Reverb reverb(room, 0.45);
  for (float& s : buffer) {
    s = static_cast<float>(s + wet * reverb.Process(s));
  }
}

// Moves by equal ratios rather than equal steps, which suits pitch: 100 to 400 is 200 at x = 0.5.
// Both ends must be positive. x is clamped, so a sweep written as t / 0.05 holds its end value
// once 50 ms have passed.
double ExpInterp(double from, double to, double x) { return from * std::pow(to / from, std::clamp(x, 0.0, 1.0)); }

void AddBell(Buffer& out, double atSeconds, double hz, double velocity, double ring) {
  Voice v;
  v.hz = hz;
  v.gate = ring;
  v.velocity = velocity;
  MixInto(out, RenderVoice(Instrument::Bell, v), SecondsToSamples(atSeconds), 1.0);
}

}  // namespace

Buffer MakeTick() {
  Buffer out = MakeBuffer(0.12);
  Rng rng(0x71C0u);
  OnePole air(4000.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    const double p = kTwoPi * 1900.0 * t;
    const double tone = std::sin(p) + 0.3 * std::sin(2.0 * p) + 0.08 * std::sin(3.0 * p + 0.5);
    const double env = std::min(1.0, t / 0.001) * std::exp(-t / 0.024);
    const double click = air.High(rng.Bipolar()) * std::exp(-t / 0.0015);
    out[i] = static_cast<float>(tone * env + 0.4 * click);
  }
  return Finish(out, -3.0);
}

// A swoosh from one noise stream through three filters that follow a shared centre frequency, up
// to peakHz and back down, with loudness peaking at the same moment.
Buffer MakeSwing(int variant) {
  struct Shape {
    double seconds;
    double startHz;
    double peakHz;
    double endHz;
    double q;
    double peakAt;  // fraction of the clip where the blade passes closest
    double whistle;
    double body;
  };
  constexpr std::array<Shape, 4> kShapes{{
      {0.30, 320.0, 2300.0, 520.0, 1.6, 0.45, 0.0, 0.35},
      {0.38, 230.0, 1600.0, 360.0, 2.2, 0.52, 0.0, 0.5},
      {0.26, 520.0, 3300.0, 900.0, 1.3, 0.40, 0.12, 0.2},
      {0.44, 170.0, 1150.0, 260.0, 2.6, 0.56, 0.0, 0.7},
  }};
  const Shape& s = kShapes[static_cast<std::size_t>(std::clamp(variant, 1, 4) - 1)];
  Buffer out = MakeBuffer(s.seconds);
  Rng rng(0x5A1Bu + static_cast<std::uint64_t>(variant));
  Svf band;
  Svf upper;
  Svf body;
  Oscillator tone;
  double hz = s.startHz;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double x = T(i) / s.seconds;
    // Stretches each side of the peak onto half of a 0..1 range so the sine below tops out exactly
    // at peakAt. With peakAt 0.45, x = 0.225 gives 0.25, 0.45 gives 0.5 and 0.725 gives 0.75.
    const double warped = x < s.peakAt ? 0.5 * x / s.peakAt : 0.5 + 0.5 * (x - s.peakAt) / (1.0 - s.peakAt);
    const double bell = std::sin(kPi * warped);
    // The extra root makes the fall steeper than the rise: at warped 0.25 amp is 0.5, while at the
    // mirrored 0.75 it is about 0.42.
    const double amp = bell * bell * (x < s.peakAt ? 1.0 : std::sqrt(bell));
    if (i % kControlRate == 0) {
      hz = x < s.peakAt ? ExpInterp(s.startHz, s.peakHz, x / s.peakAt)
                        : ExpInterp(s.peakHz, s.endHz, (x - s.peakAt) / (1.0 - s.peakAt));
      band.SetParams(hz, s.q);
      upper.SetParams(hz * 1.6, s.q * 1.5);
      body.SetParams(hz * 0.45, 0.7);
    }
    const double n = rng.Bipolar();
    // Every Low or Band call advances its filter by one sample, so each layer needs a filter of
    // its own.
    double y = band.Band(n) + 0.35 * upper.Band(n) + s.body * body.Low(n);
    y += s.whistle * tone.Sine(hz * 1.9);
    out[i] = static_cast<float>(y * amp);
  }
  return Finish(out, -4.0);
}

Buffer MakeHitFlesh(int variant) {
  struct Shape {
    double seconds;
    double thumpFrom;
    double thumpTo;
    double thumpDecay;
    double noiseCut;
    double squelch;
    double squelchFrom;
    double squelchTo;
  };
  constexpr std::array<Shape, 3> kShapes{{
      {0.32, 150.0, 58.0, 0.09, 1600.0, 0.7, 1700.0, 420.0},
      {0.40, 120.0, 48.0, 0.13, 1100.0, 1.0, 1300.0, 300.0},
      {0.28, 190.0, 70.0, 0.06, 2600.0, 0.5, 2200.0, 600.0},
  }};
  const Shape& s = kShapes[static_cast<std::size_t>(std::clamp(variant, 1, 3) - 1)];
  Buffer out = MakeBuffer(s.seconds);
  Rng rng(0xF1E5u + static_cast<std::uint64_t>(variant) * 7u);
  Svf impact(s.noiseCut, 0.7);
  OnePole bubbles(28.0);
  Svf wet;
  Svf muffle(3800.0, 0.7);  // flesh absorbs the highs; keeps the saturation from fizzing
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    // Phase is kept in cycles and accumulated because the pitch falls: f * t with a changing f
    // would bend the pitch wrongly. Row one glides from 150 to 58 Hz, passing about 93 Hz at 25
    // ms.
    phase += ExpInterp(s.thumpFrom, s.thumpTo, t / 0.05) / kSampleRate;
    const double thump = std::sin(kTwoPi * phase) * std::exp(-t / s.thumpDecay);
    const double smack = impact.Low(rng.Bipolar()) * std::exp(-t / 0.025) * 1.6;
    if (i % kControlRate == 0) {
      wet.SetParams(ExpInterp(s.squelchFrom, s.squelchTo, t / 0.14), 5.0);
    }
    // Slow random swell on a resonant band: the squelch that reads as wet.
    const double swell = 0.5 + 0.5 * std::tanh(bubbles.Low(rng.Bipolar()) * 40.0);
    // Silent for the first 6 ms so the impact lands first, then a 10 ms ramp: t = 0.011 gives 0.5.
    const double onset = std::clamp((t - 0.006) / 0.01, 0.0, 1.0);
    const double squelch = wet.Band(rng.Bipolar()) * swell * onset * std::exp(-t / 0.07) * s.squelch * 3.0;
    out[i] = static_cast<float>(muffle.Low(std::tanh(1.8 * (thump + smack + squelch))));
  }
  return Finish(out, -2.0);
}

// Modal strike: up to six decaying sines at multiples of baseHz, plus a low thump and a 4 ms noise
// burst.
Buffer MakeHitDull(int variant) {
  struct Mode {
    // Multiple of baseHz; zero marks an unused slot, which the render loop skips.
    double ratio;
    double amp;
    double decay;
  };
  struct Shape {
    double seconds;
    double baseHz;
    double tone;  // low-pass on the modes: a padded, dull strike rather than a bright ring
    double thump;
    std::array<Mode, 6> modes;
  };
  const std::array<Shape, 3> shapes{{
      // Wood block knock.
      {0.32,
       215.0,
       2400.0,
       0.2,
       {{{1.0, 1.0, 0.085}, {2.57, 0.6, 0.05}, {4.3, 0.35, 0.03}, {6.2, 0.2, 0.02}, {0, 0, 1}, {0, 0, 1}}}},
      // Steel on padded armour: clank, muffled.
      {0.55,
       380.0,
       2800.0,
       0.35,
       {{{1.0, 1.0, 0.3},
         {1.73, 0.7, 0.24},
         {2.41, 0.5, 0.18},
         {3.37, 0.35, 0.13},
         {4.1, 0.25, 0.1},
         {5.6, 0.15, 0.07}}}},
      // Heavy blunt thunk on a shield.
      {0.40,
       128.0,
       1600.0,
       0.6,
       {{{1.0, 1.0, 0.14}, {2.3, 0.55, 0.07}, {3.9, 0.3, 0.04}, {5.1, 0.15, 0.03}, {0, 0, 1}, {0, 0, 1}}}},
  }};
  const Shape& s = shapes[static_cast<std::size_t>(std::clamp(variant, 1, 3) - 1)];
  Buffer out = MakeBuffer(s.seconds);
  Rng rng(0xD011u + static_cast<std::uint64_t>(variant) * 13u);
  OnePole exciter(3000.0);
  Svf tone(s.tone, 0.7);
  std::array<double, 6> phase{};
  for (double& p : phase) {
    p = rng.NextDouble();
  }
  double thumpPhase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    double ring = 0.0;
    for (std::size_t k = 0; k < s.modes.size(); ++k) {
      const Mode& m = s.modes[k];
      // Skips padding slots and modes close to or above half the sample rate, which could fold
      // back as false lower tones.
      if (m.ratio <= 0.0 || s.baseHz * m.ratio > 0.45 * kSampleRate) {
        continue;
      }
      phase[k] += s.baseHz * m.ratio / kSampleRate;
      ring += m.amp * std::sin(kTwoPi * phase[k]) * std::exp(-t / m.decay);
    }
    thumpPhase += ExpInterp(110.0, 60.0, t / 0.04) / kSampleRate;
    const double thump = s.thump * std::sin(kTwoPi * thumpPhase) * std::exp(-t / 0.05);
    const double strike = exciter.Low(rng.Bipolar()) * std::exp(-t / 0.004) * 1.5;
    // Needed because random starting phases can make the ring non-zero at t = 0; the ramp opens
    // over 0.8 ms and leaves the noise strike alone.
    const double attack = std::min(1.0, t / 0.0008);
    out[i] = static_cast<float>(std::tanh(1.3 * (tone.Low(ring * attack + strike) + thump)));
  }
  return Finish(out, -3.0);
}

namespace {

// Steel meeting steel: a bright strike noise into a handful of inharmonic bar modes that ring on,
// a touch of room, and a short scrape where the edges slide. `scrape` 0..1.
struct Clang {
  double seconds;
  double baseHz;
  double ringDecay;  // seconds of the lowest mode; higher modes die sooner
  double bright;     // high-pass on the strike noise
  double scrape;
  std::uint64_t seed;
};

// Blocks and parries both render here and differ only in the values passed.
Buffer MakeClang(const Clang& c) {
  // Free-free bar ratios, slightly detuned per seed so no two clips ring alike.
  constexpr std::array<double, 6> kRatios{1.0, 2.756, 5.404, 8.933, 13.34, 18.64};
  constexpr std::array<double, 6> kAmps{1.0, 0.8, 0.55, 0.4, 0.25, 0.15};
  Buffer out = MakeBuffer(c.seconds);
  Rng rng(c.seed);
  std::array<double, 6> phase{};
  std::array<double, 6> detune{};
  for (std::size_t k = 0; k < phase.size(); ++k) {
    phase[k] = rng.NextDouble();
    detune[k] = 1.0 + 0.012 * rng.Bipolar();
  }
  Svf strikeTone(c.bright, 0.8);
  Svf scrapeTone(3200.0, 2.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    double ring = 0.0;
    for (std::size_t k = 0; k < kRatios.size(); ++k) {
      const double hz = c.baseHz * kRatios[k] * detune[k];
      // At 22050 Hz the limit is 9922.5 Hz, so a 620 Hz base loses its 18.64 mode, near 11557 Hz,
      // while 13.34, near 8271 Hz, stays.
      if (hz > 0.45 * kSampleRate) continue;
      phase[k] += hz / kSampleRate;
      // Divides ringDecay by 1.0 for the lowest mode and by 4.0 for the highest: 0.22 s becomes
      // 0.055 s.
      const double decay = c.ringDecay / (1.0 + 0.6 * static_cast<double>(k));
      ring += kAmps[k] * std::sin(kTwoPi * phase[k]) * std::exp(-t / decay);
    }
    const double strike = strikeTone.High(rng.Bipolar()) * std::exp(-t / 0.006) * 1.2;
    const double scrape = c.scrape * scrapeTone.Band(rng.Bipolar()) * std::exp(-t / 0.05) * std::min(1.0, t / 0.004);
    const double attack = std::min(1.0, t / 0.0005);
    out[i] = static_cast<float>(std::tanh(1.1 * (ring * attack * 0.6 + strike + scrape)));
  }
  // Room is added after the tanh so the tail is not saturated, and before Finish so the peak
  // target covers it.
  AddReverb(out, 0.35, 0.18);
  return Finish(out, -2.5);
}

}  // namespace

Buffer MakeBlock(int variant) {
  const std::array<Clang, 3> shapes{{
      {0.55, 620.0, 0.22, 2500.0, 0.5, 0xB10Cu},  // blade on a raised guard
      {0.60, 540.0, 0.26, 2200.0, 0.7, 0xB20Cu},  // a heavier edge, scraping off
      {0.50, 700.0, 0.18, 2800.0, 0.4, 0xB30Cu},  // a quick knock aside
  }};
  return MakeClang(shapes[static_cast<std::size_t>(std::clamp(variant, 1, 3) - 1)]);
}

Buffer MakeParry(int variant) {
  const std::array<Clang, 2> shapes{{
      {0.90, 880.0, 0.45, 3500.0, 0.2, 0xFA11u},  // a clean ring: caught on time
      {0.85, 990.0, 0.40, 3800.0, 0.3, 0xFA22u},
  }};
  return MakeClang(shapes[static_cast<std::size_t>(std::clamp(variant, 1, 2) - 1)]);
}

Buffer MakeFootstep(int variant) {
  struct Shape {
    double heelCut;
    double toeAt;
    double toeCut;
    double toeLevel;
    double grit;
  };
  constexpr std::array<Shape, 4> kShapes{{
      {800.0, 0.050, 1300.0, 0.55, 0.25},
      {950.0, 0.062, 1500.0, 0.45, 0.35},
      {700.0, 0.044, 1100.0, 0.6, 0.2},
      {1050.0, 0.070, 1700.0, 0.4, 0.4},
  }};
  const Shape& s = kShapes[static_cast<std::size_t>(std::clamp(variant, 1, 4) - 1)];
  Buffer out = MakeBuffer(0.22);
  Rng rng(0xF007u + static_cast<std::uint64_t>(variant) * 31u);
  Svf heel(s.heelCut, 0.8);
  Svf toe(s.toeCut, 0.8);
  Svf gritBand(2600.0, 1.5);
  double thumpPhase = 0.0;
  double grain = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    const double heelEnv = std::min(1.0, t / 0.003) * std::exp(-t / 0.026);
    const double tt = t - s.toeAt;
    // Before toe contact tt is negative, and ramp times decay would give a large negative level,
    // so zero is forced. Row one starts at 50 ms and reaches about 0.88 at 54 ms.
    const double toeEnv = tt < 0.0 ? 0.0 : std::min(1.0, tt / 0.004) * std::exp(-tt / 0.03);
    thumpPhase += ExpInterp(85.0, 50.0, t / 0.05) / kSampleRate;
    const double thump = 0.5 * std::sin(kTwoPi * thumpPhase) * std::exp(-t / 0.035);
    // Sparse crackles: grit and dry leaves under the sole, only while weight is on it.
    if (rng.NextDouble() < 0.02) {
      // About one sample in 50 restarts the grain at a random level; the 0.93 factor then halves
      // it in roughly ten samples.
      grain = rng.Bipolar();
    }
    grain *= 0.93;
    const double crunch = gritBand.Band(grain) * s.grit * (heelEnv + toeEnv) * 4.0;
    const double n = rng.Bipolar();
    // thump already carries a 35 ms decay, and multiplying by heelEnv shortens it to about 15 ms
    // overall. Heel and toe filter the same noise value.
    const double y = heel.Low(n) * heelEnv + s.toeLevel * toe.Low(n) * toeEnv + thump * heelEnv + crunch;
    out[i] = static_cast<float>(y);
  }
  return Finish(out, -8.0);
}

// Source and filter voice: a sawtooth and breath noise excite three resonances, with pitch,
// roughness and loudness shaped over the clip.
Buffer MakeGrunt(int variant) {
  struct Shape {
    double seconds;
    double f0Start;
    double f0End;
    std::array<double, 3> formants;
    double breath;
    double fry;  // period-doubling roughness of a strained voice
  };
  constexpr std::array<Shape, 3> kShapes{{
      {0.30, 168.0, 104.0, {640.0, 1190.0, 2390.0}, 0.25, 0.0},  // "uh!"
      {0.42, 192.0, 118.0, {760.0, 1120.0, 2450.0}, 0.3, 0.15},  // "ah"
      {0.36, 142.0, 86.0, {560.0, 860.0, 2400.0}, 0.4, 0.35},    // "oh", rough
  }};
  const Shape& s = kShapes[static_cast<std::size_t>(std::clamp(variant, 1, 3) - 1)];
  Buffer out = MakeBuffer(s.seconds);
  Rng rng(0x6A07u + static_cast<std::uint64_t>(variant) * 17u);
  Oscillator glottis;
  OnePole tilt(900.0);
  OnePole wobble(12.0);
  OnePole breathTone(2200.0);
  Svf mouth(3200.0, 0.7);
  std::array<Svf, 3> formant;
  constexpr std::array<double, 3> kGain{1.0, 0.55, 0.28};
  const Adsr amp(0.018, 0.12, 0.75, s.seconds * 0.55);
  // Gate and release, 0.45 and 0.55 of the clip, add up to its full length, so the voice fades out
  // just as the buffer ends: 0.135 s + 0.165 s = 0.30 s for the first row.
  const double gate = s.seconds * 0.45;
  double subPhase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    const double x = t / s.seconds;
    // Pitch jumps up on the push, then sags as the breath runs out.
    const double push = 1.0 + 0.07 * std::sin(kPi * std::min(1.0, t / 0.08));
    const double jitter = 1.0 + 0.6 * wobble.Low(rng.Bipolar());
    // push adds up to 7% at 40 ms and nothing from 80 ms on. The 0.8 exponent makes the pitch fall
    // faster early: halfway through, 168 to 104 Hz has reached about 128 Hz before jitter.
    const double f0 = ExpInterp(s.f0Start, s.f0End, std::pow(x, 0.8)) * push * jitter;
    subPhase += 0.5 * f0 / kSampleRate;
    // subPhase runs at half of f0, so every second cycle comes out weaker. The factor stays
    // between 1 - fry and 1: 0.65..1 for the last row, constantly 1 for the first.
    const double roughness = 1.0 - s.fry * (0.5 + 0.5 * std::sin(kTwoPi * subPhase));
    const double source = tilt.Low(glottis.Saw(f0)) * roughness;
    const double env = amp.Level(t, gate);
    const double air = breathTone.Low(rng.Bipolar()) * s.breath * (0.4 + 0.6 * x);
    double y = 0.0;
    if (i % kControlRate == 0) {
      for (std::size_t k = 0; k < formant.size(); ++k) {
        // The jaw closes as the grunt ends: formants drift down a little.
        const double f = s.formants[k] * (1.0 - 0.12 * x);
        // Q is centre over bandwidth, which fixes the widths at 60, 100 and 140 Hz while the
        // centres drift. A 640 Hz formant starts at a Q of about 10.7.
        formant[k].SetParams(f, f / (60.0 + 40.0 * static_cast<double>(k)));
      }
    }
    const double excitation = source + air;
    for (std::size_t k = 0; k < formant.size(); ++k) {
      y += kGain[k] * formant[k].Band(excitation);
    }
    y += 0.25 * source;  // chest resonance under the formants
    // The envelope sits inside the tanh, so the distortion eases off as the grunt fades.
    out[i] = static_cast<float>(std::tanh(2.0 * mouth.Low(y) * env));
  }
  return Finish(out, -3.0);
}

Buffer MakeShopBuy() {
  Buffer out = MakeBuffer(0.9);
  Rng rng(0xC0145u);
  Svf drawer(4200.0, 2.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    // This loop assigns its samples, so it must run before the bells are mixed in or it would wipe
    // them out.
    out[i] = static_cast<float>(drawer.Band(rng.Bipolar()) * std::exp(-t / 0.018) * 0.7);
  }
  // Coins landing: three bright pings climbing a major triad.
  AddBell(out, 0.04, 1568.0, 0.8, 0.25);
  AddBell(out, 0.11, 2093.0, 0.9, 0.3);
  AddBell(out, 0.19, 2637.0, 1.0, 0.45);
  AddBell(out, 0.19, 1318.5, 0.35, 0.45);
  AddReverb(out, 0.5, 0.25);
  return Finish(out, -3.0);
}

Buffer MakeShopSelect() {
  Buffer out = MakeBuffer(0.16);
  double phase = 0.0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    phase += ExpInterp(620.0, 930.0, t / 0.04) / kSampleRate;
    const double p = kTwoPi * phase;
    const double env = std::min(1.0, t / 0.005) * std::exp(-t / 0.05);
    out[i] = static_cast<float>((std::sin(p) + 0.2 * std::sin(2.0 * p)) * env);
  }
  return Finish(out, -6.0);
}

Buffer MakeShopNoMoney() {
  Buffer out = MakeBuffer(0.5);
  struct Blip {
    double at;
    double length;
    double hz;
  };
  constexpr std::array<Blip, 2> kBlips{{{0.0, 0.14, 196.0}, {0.18, 0.24, 147.0}}};
  const Adsr env(0.006, 0.08, 0.7, 0.05);
  for (const Blip& b : kBlips) {
    Oscillator a;
    Oscillator c(0.3);
    Svf filter(1100.0, 0.9);
    const int start = SecondsToSamples(b.at);
    const int length = SecondsToSamples(env.Length(b.length));
    for (int i = 0; i < length && start + i < static_cast<int>(out.size()); ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      // Two detuned buzzers beating against each other: the "no" sound.
      const double raw = 0.5 * a.Square(b.hz) + 0.5 * c.Saw(b.hz * 1.012);
      // Adds rather than assigns, so where a blip overlaps an earlier one both are kept.
      out[static_cast<std::size_t>(start + i)] += static_cast<float>(filter.Low(raw) * env.Level(t, b.length));
    }
  }
  return Finish(out, -5.0);
}

Buffer MakeShopUnlock() {
  Buffer out = MakeBuffer(1.3);
  Rng rng(0x0B10Cu);
  Svf shimmer;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    if (i % kControlRate == 0) {
      shimmer.SetParams(ExpInterp(900.0, 7000.0, t / 0.6), 4.0);
    }
    // Squared below, this swell peaks at 375 ms and is back to zero by 750 ms, where min holds it.
    const double env = std::sin(kPi * std::min(1.0, t / 0.75));
    out[i] = static_cast<float>(shimmer.Band(rng.Bipolar()) * env * env * 0.35);
  }
  // C major climbing two octaves.
  constexpr std::array<double, 7> kNotes{523.25, 659.26, 783.99, 1046.5, 1318.5, 1568.0, 2093.0};
  for (std::size_t k = 0; k < kNotes.size(); ++k) {
    // Notes start 65 ms apart, the last at 0.39 s, and velocity climbs from 0.55 to 0.97.
    AddBell(out, 0.065 * static_cast<double>(k), kNotes[k], 0.55 + 0.07 * static_cast<double>(k), 0.3);
  }
  AddBell(out, 0.46, 1046.5, 0.6, 0.6);
  AddBell(out, 0.46, 1568.0, 0.5, 0.6);
  AddReverb(out, 0.7, 0.35);
  return Finish(out, -3.0);
}

Buffer MakeAdPrompt() {
  Buffer out = MakeBuffer(1.0);
  AddBell(out, 0.0, 1046.5, 0.8, 0.2);
  AddBell(out, 0.13, 1568.0, 0.9, 0.25);
  AddBell(out, 0.26, 2093.0, 1.0, 0.5);
  AddBell(out, 0.26, 1046.5, 0.4, 0.5);
  AddReverb(out, 0.55, 0.3);
  return Finish(out, -3.0);
}

Buffer MakeClick() {
  Buffer out = MakeBuffer(0.045);
  Rng rng(0xC11Cu);
  Svf band(3200.0, 2.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = T(i);
    const double snap = band.Band(rng.Bipolar()) * std::exp(-t / 0.004);
    // The tone outlasts the noise snap, decaying in 8 ms against 4 ms.
    const double body = 0.5 * std::sin(kTwoPi * 1400.0 * t) * std::exp(-t / 0.008);
    out[i] = static_cast<float>(snap + body);
  }
  return Finish(out, -6.0);
}

}  // namespace rb::soundbank
