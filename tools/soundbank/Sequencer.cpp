/*
 * Stores notes in beats and turns them into audio only in Render. Hit and Pattern both end in
 * Note, which appends to one list. Render draws each note's drift, renders its voice, and then
 * mixes the voices into the dry and send buses using the channel settings in force at that moment.
 */
#include "Sequencer.h"

#include <algorithm>
#include <cmath>

#include "Rng.h"

namespace rb::soundbank {

Sequencer::Sequencer(double bpm, std::uint64_t seed) : bpm(bpm), seed(seed) {}

void Sequencer::SetChannel(Instrument instrument, double gain, double send) {
  channels[instrument] = Channel{gain, send};
}

void Sequencer::SetHumanize(double timingSeconds, double velocityAmount) {
  timingJitter = timingSeconds;
  velocityJitter = velocityAmount;
}

void Sequencer::Note(Instrument instrument, double beat, double beats, double midi, double velocity) {
  notes.push_back(NoteEvent{instrument, beat, beats, midi, velocity});
}

void Sequencer::Hit(Instrument instrument, double beat, double velocity, double midi) {
  Note(instrument, beat, 0.25, midi, velocity);
}

void Sequencer::Pattern(Instrument instrument, double startBeat, std::string_view steps, double stepBeats,
                        double velocity, double midi) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    double scale = 0.0;
    switch (steps[i]) {
      case 'X':
        scale = 1.0;
        break;
      case 'x':
        scale = 0.75;
        break;
      case 'o':
        scale = 0.4;
        break;
      default:
        break;
    }
    if (scale > 0.0) {
      Hit(instrument, startBeat + static_cast<double>(i) * stepBeats, velocity * scale, midi);
    }
  }
}

int Sequencer::SampleAt(double beat) const { return SecondsToSamples(beat * BeatSeconds()); }

Sequencer::Mix Sequencer::Render(double totalBeats, double tailSeconds) const {
  int length = SampleAt(totalBeats);
  std::vector<Buffer> voices;
  std::vector<int> starts;
  voices.reserve(notes.size());
  for (std::size_t k = 0; k < notes.size(); ++k) {
    const NoteEvent& n = notes[k];
    // The stream depends on the note's position in the list, so inserting a note changes the drift
    // and noise of those added after it. Swapping the draws below would change them too.
    Rng rng(MixSeed(seed, k));
    const double drift = timingJitter * rng.Bipolar();
    // Negative drift on beat 0 would put the start before the buffer, so it is held at 0.
    const int start = std::max(0, SecondsToSamples(n.beat * BeatSeconds() + drift));
    Voice voice;
    voice.hz = MidiToHz(n.midi);
    voice.gate = std::max(0.01, n.beats * BeatSeconds());
    voice.velocity = std::clamp(n.velocity * (1.0 + velocityJitter * rng.Bipolar()), 0.0, 1.2);
    voice.seed = rng.NextU64();
    voices.push_back(RenderVoice(n.instrument, voice));
    starts.push_back(start);
    // The bus length is known only once all voices exist, which is why mixing waits for a second
    // loop.
    length = std::max(length, start + static_cast<int>(voices.back().size()));
  }
  length += SecondsToSamples(tailSeconds);

  Mix mix{Buffer(static_cast<std::size_t>(length), 0.0f), Buffer(static_cast<std::size_t>(length), 0.0f)};
  for (std::size_t k = 0; k < notes.size(); ++k) {
    const auto found = channels.find(notes[k].instrument);
    // An instrument without a channel plays at gain 1 with no reverb send.
    const Channel channel = found != channels.end() ? found->second : Channel{};
    MixInto(mix.dry, voices[k], starts[k], channel.gain);
    if (channel.send > 0.0) {
      MixInto(mix.send, voices[k], starts[k], channel.gain * channel.send);
    }
  }
  return mix;
}

}  // namespace rb::soundbank
