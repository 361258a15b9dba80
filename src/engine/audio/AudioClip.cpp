#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/audio/VorbisCodec.h"
#include "engine/audio/WavCodec.h"

namespace rb {

AudioClip::AudioClip(std::string clipName, int channelCount, int rate, std::vector<std::int16_t> pcm)
    : name(std::move(clipName)), channels(channelCount), sampleRate(rate), samples(std::move(pcm)) {
  if (channels != 1 && channels != 2)
    throw std::invalid_argument("audio clip '" + name + "': " + std::to_string(channels) +
                                " channels; only mono and stereo are supported");
  if (sampleRate < 1)
    throw std::invalid_argument("audio clip '" + name + "': sample rate " + std::to_string(sampleRate) +
                                " must be positive");
  samples.resize(Frames() * static_cast<std::size_t>(channels));  // whole frames only
}

ClipRef AudioClip::FromSamples(std::string name, int channels, int sampleRate, std::vector<std::int16_t> samples) {
  return std::make_shared<const AudioClip>(std::move(name), channels, sampleRate, std::move(samples));
}

ClipRef AudioClip::Tone(std::string name, double seconds, double frequency, int sampleRate) {
  auto frames = static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * sampleRate));
  std::vector<std::int16_t> pcm(frames);
  for (std::size_t i = 0; i < frames; ++i)
    pcm[i] = static_cast<std::int16_t>(
        std::lround(8192.0 * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate)));
  return FromSamples(std::move(name), 1, sampleRate, std::move(pcm));
}

ClipRef AudioClip::Load(const std::filesystem::path& file, std::string name, std::string& error) {
  PcmData pcm;
  bool read =
      file.extension() == ".ogg" ? VorbisCodec::ReadFile(file, pcm, error) : WavCodec::ReadFile(file, pcm, error);
  if (!read) return nullptr;
  return FromSamples(std::move(name), pcm.channels, pcm.sampleRate, std::move(pcm.samples));
}

}  // namespace rb
