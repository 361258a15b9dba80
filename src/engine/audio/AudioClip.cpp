/*
 * Holds PCM samples together with a table of block peaks, built once in the constructor so that
 * loudness queries read a few entries instead of scanning samples. The factories all pass through
 * FromSamples, so the constructor's checks cover tones and loaded files alike.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/audio/WavCodec.h"

namespace rb {

AudioClip::AudioClip(std::string clipName, int channelCount, int rate, std::vector<std::int16_t> pcm)
    : name(std::move(clipName)), channels(channelCount), sampleRate(rate), samples(std::move(pcm)) {
  // Must come before Frames(), which divides by the channel count.
  if (channels != 1 && channels != 2)
    throw std::invalid_argument("audio clip '" + name + "': " + std::to_string(channels) +
                                " channels; only mono and stereo are supported");
  if (sampleRate < 1)
    throw std::invalid_argument("audio clip '" + name + "': sample rate " + std::to_string(sampleRate) +
                                " must be positive");
  // Five stereo samples make two frames, so the fifth is dropped.
  samples.resize(Frames() * static_cast<std::size_t>(channels));  // whole frames only
  // Counted in samples: 22050 Hz stereo gives 220 frames, so 440. The minimum of one frame keeps
  // the loop advancing at rates below 100 Hz.
  auto block = std::max<std::size_t>(1, static_cast<std::size_t>(kEnvelopeBlock * sampleRate)) *
               static_cast<std::size_t>(channels);
  for (std::size_t start = 0; start < samples.size(); start += block) {
    int loudest = 0;
    for (std::size_t i = start; i < std::min(samples.size(), start + block); ++i)
      loudest = std::max(loudest, std::abs(static_cast<int>(samples[i])));
    // Samples were widened to int before abs, so -32768 gives exactly 1.0.
    envelope.push_back(static_cast<float>(loudest) / 32768.0f);
    peak = std::max(peak, envelope.back());
  }
}

float AudioClip::PeakBetween(double from, double to) const {
  if (envelope.empty() || to <= from) return 0.0f;
  // Rounds outwards to whole blocks: 0.015 to 0.032 s reads entries 1, 2 and 3, so a peak in a
  // partly covered block counts.
  auto first = static_cast<std::ptrdiff_t>(std::floor(std::max(0.0, from) / kEnvelopeBlock));
  auto last = static_cast<std::ptrdiff_t>(std::ceil(std::max(0.0, to) / kEnvelopeBlock));
  auto size = static_cast<std::ptrdiff_t>(envelope.size());
  // A range past the end collapses to first == last and yields 0.
  first = std::clamp<std::ptrdiff_t>(first, 0, size);
  last = std::clamp<std::ptrdiff_t>(last, first, size);
  float loudest = 0.0f;
  for (auto i = first; i < last; ++i) loudest = std::max(loudest, envelope[static_cast<std::size_t>(i)]);
  return loudest;
}

ClipRef AudioClip::FromSamples(std::string name, int channels, int sampleRate, std::vector<std::int16_t> samples) {
  return std::make_shared<const AudioClip>(std::move(name), channels, sampleRate, std::move(samples));
}

ClipRef AudioClip::Tone(std::string name, double seconds, double frequency, int sampleRate) {
  // Negative lengths become an empty clip.
  auto frames = static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * sampleRate));
  std::vector<std::int16_t> pcm(frames);
  for (std::size_t i = 0; i < frames; ++i)
    pcm[i] = static_cast<std::int16_t>(
        std::lround(8192.0 * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate)));
  return FromSamples(std::move(name), 1, sampleRate, std::move(pcm));
}

ClipRef AudioClip::Load(const std::filesystem::path& file, std::string name, std::string& error) {
  PcmData pcm;
  if (!WavCodec::ReadFile(file, pcm, error)) return nullptr;
  return FromSamples(std::move(name), pcm.channels, pcm.sampleRate, std::move(pcm.samples));
}

}  // namespace rb
