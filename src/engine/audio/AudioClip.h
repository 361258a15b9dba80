// AudioClip: an immutable piece of 16-bit PCM (mono or stereo) with a name, shared by every emitter that plays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace rb {

class AudioClip;
using ClipRef = std::shared_ptr<const AudioClip>;  // null = no clip

class AudioClip {
 public:
  // Throws std::invalid_argument for a channel count other than 1 or 2 or a sample rate below 1.
  AudioClip(std::string name, int channels, int sampleRate, std::vector<std::int16_t> samples);

  static ClipRef FromSamples(std::string name, int channels, int sampleRate, std::vector<std::int16_t> samples);
  // A sine tone at a quarter of full scale, for tests and placeholders.
  static ClipRef Tone(std::string name, double seconds, double frequency = 440.0, int sampleRate = 22050);
  // Null and `error` naming the file when it cannot be read or is not 16-bit PCM WAV.
  static ClipRef Load(const std::filesystem::path& file, std::string name, std::string& error);

  const std::string& Name() const { return name; }
  int Channels() const { return channels; }
  int SampleRate() const { return sampleRate; }
  std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
  double Seconds() const { return static_cast<double>(Frames()) / sampleRate; }
  const std::vector<std::int16_t>& Samples() const { return samples; }  // interleaved

  // The loudest sample, 0..1 of full scale, over the whole clip or over [from, to) seconds into it
  // (the limiter's look at what a voice is about to play).
  static constexpr double kEnvelopeBlock = 0.01;  // seconds per envelope entry
  float Peak() const { return peak; }
  float PeakBetween(double from, double to) const;

 private:
  std::string name;
  int channels;
  int sampleRate;
  std::vector<std::int16_t> samples;
  std::vector<float> envelope;  // the peak of each kEnvelopeBlock
  float peak = 0.0f;
};

}  // namespace rb
