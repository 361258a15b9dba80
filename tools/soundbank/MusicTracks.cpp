/*
 * Composes three looping music tracks as code and returns each as a finished sample buffer. Every
 * composer follows the same path: set a Sequencer's tempo and channels, lay a chord chart under a
 * Composition, place melodies built from one-bar motifs, add accompaniment and percussion bar by
 * bar, then hand everything to Finish. The Composition and the bar loops write into the same
 * sequencer, so one render holds all the parts. Bar numbers count from 0 and follow the chart's
 * sections, so lengthening a section means moving the numbers after it as well.
 */
#include "MusicTracks.h"

#include <string_view>

#include "Chord.h"
#include "Composition.h"
#include "MasterChain.h"
#include "Rng.h"
#include "Scale.h"
#include "Sequencer.h"

namespace rb::soundbank {

namespace {

using I = Instrument;

// Render returns more than the music, because releases and two extra seconds follow the last beat.
// The sample count passed next to it covers the music alone, which lets ProcessLoop fold the
// excess onto the start. Both must come from the same beat total, or the loop point would leave
// the beat grid.
Buffer Finish(const Sequencer& seq, const Composition& song, const MasterSettings& master) {
  const Sequencer::Mix mix = seq.Render(song.TotalBeats(), 2.0);
  return MasterChain(master).ProcessLoop(mix, seq.SampleAt(song.TotalBeats()));
}

// Root on every eighth, an octave and a fifth to push into the next bar.
void DrivingBass(Sequencer& seq, const Composition& song, int bar, double velocity) {
  const int root = song.ChordAt(song.BarBeat(bar)).root;
  const double start = song.BarBeat(bar);
  constexpr int kOffsets[8] = {0, 0, 0, 0, 0, 0, 12, 7};
  for (int i = 0; i < 8; ++i) {
    const double accent = (i % 2 == 0) ? 1.0 : 0.78;
    // A length of 0.42 in a step of 0.5 beats leaves a small gap between notes. A root of 45
    // sounds six times, then 57 and 52.
    seq.Note(I::Bass, start + 0.5 * i, 0.42, root + kOffsets[i], velocity * accent);
  }
}

void Arpeggio(Sequencer& seq, const Composition& song, int bar, int low, double velocity) {
  const Chord& chord = song.ChordAt(song.BarBeat(bar));
  const std::vector<int> tones = chord.TonesIn(low, low + 14);
  constexpr int kOrder[8] = {0, 1, 2, 1, 3, 2, 1, 2};
  for (int i = 0; i < 8; ++i) {
    // The remainder wraps an index past the end: with three tones, step 4 asks for tone 3 and gets
    // tone 0. The list must hold at least one tone, since an empty one would mean dividing by
    // zero.
    const int midi = tones[static_cast<std::size_t>(kOrder[i]) % tones.size()];
    seq.Note(I::Pluck, song.BarBeat(bar) + 0.5 * i, 0.45, midi, velocity * ((i % 2 == 0) ? 1.0 : 0.8));
  }
}

}  // namespace

// The 32 bars of four beats make 128 beats, a loop of about 58.2 seconds at 132 beats a minute.
Buffer ComposeArenaDrive() {
  Sequencer seq(132.0, 0xA11E0001u);
  seq.SetHumanize(0.004, 0.06);
  // The first number is the channel's gain and the second the share of that gained signal sent to
  // the reverb. Kick and bass send nothing, so the low end stays dry.
  seq.SetChannel(I::Kick, 0.95, 0.0);
  seq.SetChannel(I::Snare, 0.55, 0.25);
  seq.SetChannel(I::HatClosed, 0.16, 0.05);
  seq.SetChannel(I::HatOpen, 0.12, 0.1);
  seq.SetChannel(I::Crash, 0.22, 0.2);
  seq.SetChannel(I::Tom, 0.5, 0.2);
  seq.SetChannel(I::Bass, 0.42, 0.0);
  seq.SetChannel(I::Lead, 0.3, 0.35);
  seq.SetChannel(I::Pad, 0.16, 0.5);
  seq.SetChannel(I::Pluck, 0.2, 0.3);

  const Scale key(57, Scale::kMinor);  // A minor
  const Chord am = Chord::Minor(45);
  const Chord f = Chord::Major(41);
  const Chord c = Chord::Major(48);
  const Chord g = Chord::Major(43);
  const Chord dm = Chord::Minor(38);
  const Chord e = Chord::Major(40);
  // intro | A (8) | B (8) | A' (8) | outro; the outro's E leads back into the intro's Am.
  const std::vector<Chord> chart{am, f,  c, g,                //
                                 am, f,  c, g, am, f,  g, e,  //
                                 dm, am, f, c, dm, am, e, e,  //
                                 am, f,  c, g, am, f,  g, e,  //
                                 am, f,  g, e};
  Composition song(seq, key, 4, chart);
  Rng rng(0xD21BEu);

  // Theme: a falling answer to a rising call, sequenced down a step over the second chord.
  const Motif call{{0, 1, 4}, {1, 0.5, 4}, {1.5, 0.5, 5}, {2, 1, 4}, {3, 0.5, 2}, {3.5, 0.5, 3}};
  const Motif reply{{0, 1.5, 2}, {1.5, 0.5, 0}, {2, 1, 2}, {3, 1, 3}};
  const Motif climb{{0, 1, 4}, {1, 0.5, 4}, {1.5, 0.5, 5}, {2, 1, 6}, {3, 0.5, 5}, {3.5, 0.5, 4}};
  // Each triple holds start beat, length in beats and scale degree. From the tonic 57, degree 3 is
  // 62, and degree -1 is 55, the scale note just below the tonic.
  const Motif rest{{0, 2, 3}, {2, 1, 1}, {3, 1, -1}};
  const Motif climbHigh{{0, 1, 3}, {1, 0.5, 3}, {1.5, 0.5, 4}, {2, 1, 6}, {3, 0.5, 5}, {3.5, 0.5, 3}};
  const Motif half{{0, 3, 1}, {3, 1, -1}};
  // Eight motifs fill bars 4 to 11. The second half swaps climb and rest for climbHigh and half,
  // whose long degree 1 is a B, the fifth of the E chord in bar 11.
  const Motif themeA = Concat({call, reply, climb, rest, call, reply, climbHigh, half}, 4);

  const Motif b1{{0, 1.5, 5}, {1.5, 0.5, 6}, {2, 2, 7}};
  const Motif b2{{0, 1.5, 7}, {1.5, 0.5, 6}, {2, 2, 4}};
  const Motif b3{{0, 1.5, 5}, {1.5, 0.5, 4}, {2, 1, 2}, {3, 1, 3}};
  const Motif b4{{0, 3, 4}, {3, 1, 6}};
  const Motif b6{{0, 1, 9}, {1, 1, 8}, {2, 2, 7}};
  const Motif b7{{0, 1.5, 8}, {1.5, 0.5, 7}, {2, 2, 6}};
  const Motif b8{{0, 2, 4}, {2, 1, 8}, {3, 1, 6}};
  const Motif themeB = Concat({b1, b2, b3, b4, b1, b6, b7, b8}, 4);

  // The 7 raises the motif by seven degrees, one octave, so degree 4 sounds as 76 instead of 64.
  song.Melody(I::Lead, 4, themeA, 7, 2.0, 0.85);
  song.Melody(I::Lead, 12, themeB, 7, 2.0, 0.9);
  // The generator starts from a fixed seed, so it yields the same draws on every run.
  song.Melody(I::Lead, 20, Ornament(themeA, rng, 0.3), 7, 2.0, 0.9);
  // The outro hums the call once more, an octave down, to hand back to the intro.
  song.Melody(I::Lead, 28, Concat({call, reply}, 4), 0, 2.0, 0.6);

  // First and last bar are both included, hence Bars() - 1.
  song.Chords(I::Pad, 0, song.Bars() - 1, 57, 3, 0.7);
  for (int bar = 0; bar < song.Bars(); ++bar) {
    const double start = song.BarBeat(bar);
    const bool intro = bar < 4;
    const bool sectionStart = bar == 4 || bar == 12 || bar == 20;
    // Fills close A, B, A' and the outro. The one in bar 31 leads over the loop point into bar 0.
    const bool fill = bar == 11 || bar == 19 || bar == 27 || bar == 31;
    // The groove builds up in the intro: the bass is softer for two bars, and the snare waits
    // until bar 2.
    DrivingBass(seq, song, bar, intro && bar < 2 ? 0.7 : 0.9);
    if (intro || bar >= 28) {
      Arpeggio(seq, song, bar, 64, 0.7);
    }
    // Sixteen characters of a quarter beat span the bar, so index i falls on beat i / 4: the x at
    // index 6 is beat 1.5. A fill adds a kick at index 12, beat 3, where the toms enter.
    seq.Pattern(I::Kick, start, fill ? "X.....x.X.x.x..." : "X.....x.X.x.....", 0.25, 1.0);
    if (bar >= 2) {
      seq.Pattern(I::Snare, start, fill ? "....X.......XoxX" : "....X.......X...", 0.25, 0.9);
    }
    const bool busy = (bar >= 12 && bar < 28);
    seq.Pattern(I::HatClosed, start, busy ? "xoxoxoxoxoxoxox." : "x.x.x.x.x.x.x.x.", 0.25, 0.9);
    seq.Pattern(I::HatOpen, start, "..............x.", 0.25, 0.7);
    if (sectionStart) {
      seq.Hit(I::Crash, start, 0.9);
    }
    if (fill) {
      seq.Hit(I::Tom, start + 3.0, 0.8, 50);
      seq.Hit(I::Tom, start + 3.25, 0.7, 47);
      seq.Hit(I::Tom, start + 3.5, 0.8, 43);
    }
  }
  MasterSettings master;
  master.targetRmsDb = -15.0;
  // Drive multiplies the signal before the soft clip and is divided out after it, so 1.1 adds
  // saturation rather than plain level.
  master.drive = 1.1;
  return Finish(seq, song, master);
}

// Forty bars of six beats make 240 beats, a loop of about 52.2 seconds.
Buffer ComposeTavernJig() {
  // The beat here is the eighth note: six to a bar, dotted crotchet at 92.
  Sequencer seq(276.0, 0x5EED0002u);
  seq.SetHumanize(0.006, 0.08);
  seq.SetChannel(I::Whistle, 0.34, 0.35);
  seq.SetChannel(I::Pluck, 0.32, 0.3);
  seq.SetChannel(I::Tom, 0.45, 0.2);
  seq.SetChannel(I::Shaker, 0.12, 0.15);
  seq.SetChannel(I::Strings, 0.1, 0.5);

  const Scale key(76, Scale::kMinor);  // E minor, melody around E5
  const Chord em = Chord::Minor(40);
  const Chord d = Chord::Major(38);
  const Chord bm = Chord::Minor(47);
  const Chord cMaj = Chord::Major(36);
  const Chord g = Chord::Major(43);
  // intro | A | A' | B | B' | outro; the outro's D falls back into the intro's Em.
  const std::vector<Chord> chart{em, d,    em, d,                      //
                                 em, d,    em, bm,   em, d, cMaj, d,   //
                                 em, d,    em, bm,   em, d, cMaj, em,  //
                                 g,  d,    em, cMaj, g,  d, cMaj, d,   //
                                 g,  d,    em, cMaj, g,  d, cMaj, em,  //
                                 em, cMaj, d,  d};
  Composition song(seq, key, 6, chart);
  Rng rng(0x71C4u);

  const Motif a1{{0, 1, 4}, {1, 1, 2}, {2, 1, 4}, {3, 2, 7}, {5, 1, 6}};
  const Motif a2{{0, 1, 3}, {1, 1, 1}, {2, 1, 3}, {3, 2, 6}, {5, 1, 5}};
  const Motif a3{{0, 1, 4}, {1, 1, 2}, {2, 1, 4}, {3, 1, 7}, {4, 1, 8}, {5, 1, 9}};
  const Motif a4{{0, 2, 8}, {2, 1, 6}, {3, 3, 4}};
  const Motif a7{{0, 1, 2}, {1, 1, 4}, {2, 1, 2}, {3, 1, 0}, {4, 1, 1}, {5, 1, 2}};
  // The two endings differ in where they land. The first stops on degree 1, an F sharp inside bar
  // 11's D chord, and stays open; the second reaches the tonic over Em in bar 19. Part B closes
  // its two passes the same way, on degrees 8 and 0.
  const Motif a8first{{0, 1, 3}, {1, 1, 1}, {2, 1, -1}, {3, 3, 1}};
  const Motif a8second{{0, 1, 2}, {1, 1, 1}, {2, 1, -1}, {3, 3, 0}};
  const Motif partA = Concat({a1, a2, a3, a4, a1, a2, a7, a8first}, 6);
  const Motif partA2 = Concat({a1, a2, a3, a4, a1, a2, a7, a8second}, 6);

  const Motif b1{{0, 2, 6}, {2, 1, 4}, {3, 1, 6}, {4, 1, 4}, {5, 1, 2}};
  const Motif b2{{0, 2, 3}, {2, 1, 1}, {3, 1, 3}, {4, 1, 5}, {5, 1, 6}};
  const Motif b3{{0, 1, 7}, {1, 1, 6}, {2, 1, 4}, {3, 2, 2}, {5, 1, 4}};
  const Motif b4{{0, 2, 5}, {2, 1, 4}, {3, 1, 2}, {4, 1, 4}, {5, 1, 5}};
  const Motif b6{{0, 1, 3}, {1, 1, 5}, {2, 1, 6}, {3, 1, 8}, {4, 1, 6}, {5, 1, 5}};
  const Motif b7{{0, 1, 7}, {1, 1, 6}, {2, 1, 4}, {3, 1, 2}, {4, 1, 4}, {5, 1, 6}};
  const Motif b8first{{0, 1, 1}, {1, 1, 3}, {2, 1, 6}, {3, 3, 8}};
  const Motif b8second{{0, 1, 4}, {1, 1, 2}, {2, 1, 1}, {3, 3, 0}};
  const Motif partB = Concat({b1, b2, b3, b4, b1, b6, b7, b8first}, 6);
  const Motif partB2 = Concat({b1, b2, b3, b4, b1, b6, b7, b8second}, 6);

  song.Melody(I::Whistle, 4, partA, 0, 3.0, 0.85);
  // Each part is heard plain first, and only its repeat is ornamented.
  song.Melody(I::Whistle, 12, Ornament(partA2, rng, 0.25), 0, 3.0, 0.85);
  song.Melody(I::Whistle, 20, partB, 0, 3.0, 0.9);
  song.Melody(I::Whistle, 28, Ornament(partB2, rng, 0.25), 0, 3.0, 0.9);
  song.Chords(I::Strings, 12, 35, 55, 3, 0.6);

  // Carries one bar's notes into the next VoiceLead call, so it has to live outside the loop. It
  // is empty for bar 0.
  std::vector<int> voicing;
  for (int bar = 0; bar < song.Bars(); ++bar) {
    const double start = song.BarBeat(bar);
    const Chord& chord = song.ChordAt(start);
    voicing = VoiceLead(chord, voicing, 52, 3);
    // Boom-chuck-chuck twice a bar: bass note, then a quick strum of the upper voices.
    const int bass = chord.root;
    const int fifth = chord.root + 7;
    seq.Note(I::Pluck, start, 2.5, bass, 0.9);
    // The second bass note alternates: the fifth in even bars, the root again in odd ones.
    seq.Note(I::Pluck, start + 3.0, 2.5, bar % 2 == 0 ? fifth : bass, 0.8);
    for (double at : {1.0, 2.0, 4.0, 5.0}) {
      for (std::size_t v = 0; v < voicing.size(); ++v) {
        // At 276 beats a minute 0.04 beats is about 8.7 ms, so three voices spread over some 17
        // ms.
        const double strum = 0.04 * static_cast<double>(v);
        // Comparing doubles with == is exact here because at takes its values from these same
        // literals. The first chuck after each bass note is the louder one.
        const double accent = (at == 1.0 || at == 4.0) ? 0.75 : 0.55;
        seq.Note(I::Pluck, start + at + strum, 0.9, voicing[v], accent);
      }
    }
    // Last bars of A, A', B, B' and the outro, where the drum adds a ghost on beat 4 and an accent
    // on beat 5.
    const bool last = bar == 11 || bar == 19 || bar == 27 || bar == 35 || bar == 39;
    seq.Pattern(I::Tom, start, last ? "X.oXoX" : "X.oX.o", 1.0, 0.9, 38);
    if (bar >= 4) {
      seq.Pattern(I::Shaker, start, "xoxxox", 1.0, 0.8);
    }
  }
  MasterSettings master;
  master.targetRmsDb = -16.0;
  // A room of 0.5 gives a reverb feedback of 0.84 against 0.868 at the default 0.6, so the tail is
  // shorter.
  master.reverbRoom = 0.5;
  master.lowpassHz = 7500.0;
  return Finish(seq, song, master);
}

// The 22 bars of four beats make 88 beats, a loop of about 62.9 seconds at 84 beats a minute.
Buffer ComposeIronMarch() {
  Sequencer seq(84.0, 0x3A2C0003u);
  seq.SetHumanize(0.003, 0.05);
  seq.SetChannel(I::Kick, 0.8, 0.1);
  seq.SetChannel(I::Snare, 0.42, 0.3);
  seq.SetChannel(I::Timpani, 0.7, 0.35);
  seq.SetChannel(I::Crash, 0.2, 0.3);
  seq.SetChannel(I::Tom, 0.45, 0.3);
  seq.SetChannel(I::Brass, 0.42, 0.4);
  seq.SetChannel(I::LowBrass, 0.32, 0.25);
  seq.SetChannel(I::Strings, 0.22, 0.5);

  const Scale key(62, Scale::kMinor);  // D minor, horn line around D4
  const Chord dm = Chord::Minor(38);
  const Chord bb = Chord::Major(34);
  const Chord gm = Chord::Minor(43);
  const Chord a = Chord::Major(45);
  // intro | A (8) | B (8) | outro; the outro's A leads back into the intro's Dm.
  const std::vector<Chord> chart{dm, a,                          //
                                 dm, bb, gm, a, dm, bb, a,  dm,  //
                                 gm, dm, bb, a, gm, dm, bb, a,   //
                                 dm, bb, gm, a};
  Composition song(seq, key, 4, chart);
  Rng rng(0x1C0Au);

  const Motif m1{{0, 0.75, 0}, {0.75, 0.25, 0}, {1, 1, 2}, {2, 1.5, 4}, {3.5, 0.5, 2}};
  const Motif m2{{0, 1.5, 5}, {1.5, 0.5, 4}, {2, 1, 2}, {3, 1, 0}};
  const Motif m3{{0, 0.75, 3}, {0.75, 0.25, 3}, {1, 1, 5}, {2, 1.5, 7}, {3.5, 0.5, 5}};
  const Motif m4{{0, 2, 4}, {2, 1, 6}, {3, 1, 1}};
  const Motif m5{{0, 0.75, 0}, {0.75, 0.25, 0}, {1, 1, 2}, {2, 1.5, 7}, {3.5, 0.5, 4}};
  const Motif m6{{0, 1.5, 9}, {1.5, 0.5, 8}, {2, 1, 7}, {3, 1, 5}};
  const Motif m7{{0, 1, 6}, {1, 1, 4}, {2, 1, 1}, {3, 1, 6}};
  const Motif m8{{0, 2, 7}, {2, 1, 4}, {3, 1, 2}};
  const Motif horn = Concat({m1, m2, m3, m4, m5, m6, m7, m8}, 4);

  const Motif n1{{0, 2, 5}, {2, 1, 4}, {3, 1, 3}};
  const Motif n2{{0, 2, 4}, {2, 1, 2}, {3, 1, 0}};
  const Motif n3{{0, 1.5, 5}, {1.5, 0.5, 6}, {2, 1, 7}, {3, 1, 9}};
  const Motif n4{{0, 3, 8}, {3, 1, 6}};
  const Motif n5{{0, 2, 10}, {2, 1, 9}, {3, 1, 8}};
  const Motif n6{{0, 2, 9}, {2, 1, 7}, {3, 1, 4}};
  const Motif n7{{0, 1, 5}, {1, 1, 7}, {2, 1, 9}, {3, 1, 8}};
  const Motif n8{{0, 2, 6}, {2, 2, 4}};
  const Motif hymn = Concat({n1, n2, n3, n4, n5, n6, n7, n8}, 4);

  song.Melody(I::Brass, 2, horn, 0, 2.0, 0.85);
  song.Melody(I::Strings, 10, hymn, 7, 2.0, 0.8);
  // The brass shadows the strings' hymn an octave lower, with ornaments that the strings do not
  // play.
  song.Melody(I::Brass, 10, Ornament(hymn, rng, 0.2), 0, 2.0, 0.7);
  // The outro recalls the first two horn bars, seven degrees or one octave down.
  song.Melody(I::Brass, 18, Concat({m1, m2}, 4), -7, 2.0, 0.7);
  // Chord beds skip bars 10 to 17, where the strings carry the hymn.
  song.Chords(I::Strings, 2, 9, 50, 3, 0.55);
  song.Chords(I::Strings, 18, 21, 50, 3, 0.5);

  for (int bar = 0; bar < song.Bars(); ++bar) {
    const double start = song.BarBeat(bar);
    const Chord& chord = song.ChordAt(start);
    const bool fill = bar == 1 || bar == 9 || bar == 17 || bar == 21;
    // Low brass walks root and fifth in halves; timpani doubles them.
    seq.Note(I::LowBrass, start, 1.9, chord.root, 0.8);
    seq.Note(I::LowBrass, start + 2.0, 1.9, chord.root + 7, 0.7);
    seq.Hit(I::Timpani, start, 0.9, chord.root);
    // Subtracting 12 puts the drum's fifth below the root: for a root of 38 the brass plays 45 and
    // the timpani 33.
    seq.Hit(I::Timpani, start + 2.0, 0.7, chord.root + 7 - 12);
    seq.Pattern(I::Kick, start, "X.......x.......", 0.25, 0.9);
    seq.Pattern(I::Snare, start, fill ? "x.ooX.o.xoxoXxXx" : "x.o.X.o.x.ooX.o.", 0.25, 0.85);
    if (fill) {
      // Both toms fall on accented snare strokes of the fill, at indexes 12 and 14.
      seq.Hit(I::Tom, start + 3.0, 0.8, 45);
      seq.Hit(I::Tom, start + 3.5, 0.85, 40);
    }
    if (bar == 2 || bar == 10 || bar == 18) {
      seq.Hit(I::Crash, start, 0.9);
    }
  }
  MasterSettings master;
  master.targetRmsDb = -15.0;
  // The larger room raises the reverb feedback to 0.91, giving the longest tail of the three
  // tracks.
  master.reverbRoom = 0.75;
  master.reverbReturn = 0.6;
  master.lowpassHz = 6500.0;
  master.drive = 1.2;
  return Finish(seq, song, master);
}

}  // namespace rb::soundbank
