/*
 * Writes two short end-of-match pieces note by note and renders them to finished buffers. Each
 * function creates its own sequencer, sets the channels, places notes in beats and picks master
 * settings. Both then hand over to Finish, which renders, masters, trims and fades. The seeds are
 * fixed constants.
 */
#include "Jingles.h"

#include <algorithm>

#include "MasterChain.h"
#include "Sequencer.h"

namespace rb::soundbank {

namespace {

using I = Instrument;

// The steps must keep this order: trimming comes after mastering so that the tail it leaves is
// counted, and the fade comes last so that it reaches zero on the final sample kept.
Buffer Finish(const Sequencer& seq, double beats, const MasterSettings& master, double maxSeconds) {
  Buffer out = MasterChain(master).ProcessOneShot(seq.Render(beats, 0.0));
  // Taking the smaller size means a short piece is never padded with silence.
  out.resize(std::min(out.size(), static_cast<std::size_t>(SecondsToSamples(maxSeconds))), 0.0f);
  // Long drum and reverb tails are cut short with a gentle fade rather than a hard stop.
  const int fade = SecondsToSamples(0.45);
  const int n = static_cast<int>(out.size());
  for (int i = std::max(0, n - fade); i < n; ++i) {
    // x runs down to 0 at the last sample and is applied squared, so halfway through the fade the
    // level is already a quarter. A clip shorter than the fade starts part of the way down.
    const double x = static_cast<double>(n - 1 - i) / fade;
    out[static_cast<std::size_t>(i)] = static_cast<float>(out[static_cast<std::size_t>(i)] * x * x);
  }
  return out;
}

}  // namespace

Buffer ComposeWinFanfare() {
  Sequencer seq(150.0, 0x717u);
  seq.SetChannel(I::Brass, 0.4, 0.35);
  seq.SetChannel(I::LowBrass, 0.35, 0.25);
  seq.SetChannel(I::Timpani, 0.7, 0.3);
  seq.SetChannel(I::Snare, 0.3, 0.2);
  seq.SetChannel(I::Crash, 0.25, 0.3);
  // Triplet pickup, a bold tonic, a skip up the triad and a held chord.
  for (double at : {0.0, 1.0 / 3.0, 2.0 / 3.0}) {
    // Each note lasts 0.28 of a beat in a slot of a third, so the repeated G is heard as three
    // separate notes.
    seq.Note(I::Brass, at, 0.28, 67, 0.75);
    seq.Hit(I::Snare, at, 0.5);
  }
  seq.Note(I::Brass, 1.0, 0.9, 72, 0.95);
  seq.Note(I::Brass, 2.0, 0.45, 76, 0.85);
  seq.Note(I::Brass, 2.5, 0.45, 72, 0.8);
  for (int midi : {72, 76, 79}) {
    // The top G is louder than the C and E below it, so it stands out as the melody's goal.
    seq.Note(I::Brass, 3.0, 3.0, midi, midi == 79 ? 1.0 : 0.8);
  }
  seq.Note(I::LowBrass, 1.0, 1.9, 48, 0.8);
  seq.Note(I::LowBrass, 3.0, 3.0, 36, 0.9);
  seq.Note(I::LowBrass, 3.0, 3.0, 43, 0.7);
  seq.Hit(I::Timpani, 1.0, 0.8, 43);
  seq.Hit(I::Timpani, 2.0, 0.6, 43);
  // The drum moves from G to C here, landing on the root together with the held chord and the
  // crash.
  seq.Hit(I::Timpani, 3.0, 1.0, 48);
  seq.Hit(I::Crash, 3.0, 0.9);
  MasterSettings master;
  master.targetRmsDb = -14.0;
  master.drive = 1.1;
  return Finish(seq, 6.0, master, 2.9);
}

Buffer ComposeLoseCadence() {
  Sequencer seq(96.0, 0x1053u);
  seq.SetChannel(I::Strings, 0.3, 0.5);
  seq.SetChannel(I::LowBrass, 0.32, 0.4);
  seq.SetChannel(I::Timpani, 0.4, 0.3);
  // iv - V7 - i in A minor with the melody sinking to the minor third.
  const int chords[3][4] = {{38, 53, 57, 62}, {40, 52, 56, 62}, {33, 52, 57, 60}};
  const double starts[3] = {0.0, 1.0, 2.0};
  const double lengths[3] = {1.0, 1.0, 2.2};
  for (int c = 0; c < 3; ++c) {
    for (int midi : chords[c]) {
      seq.Note(I::Strings, starts[c], lengths[c], midi, 0.7);
    }
  }
  // The melody steps down F, E, D, C; the E and D share the second chord's beat.
  seq.Note(I::LowBrass, 0.0, 0.95, 65, 0.65);
  seq.Note(I::LowBrass, 1.0, 0.48, 64, 0.6);
  seq.Note(I::LowBrass, 1.5, 0.48, 62, 0.55);
  seq.Note(I::LowBrass, 2.0, 2.0, 60, 0.6);
  seq.Hit(I::Timpani, 2.0, 0.5, 33);
  MasterSettings master;
  master.targetRmsDb = -17.0;
  master.reverbRoom = 0.7;
  return Finish(seq, 4.0, master, 2.9);
}

}  // namespace rb::soundbank
