#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace rb::soundbank {

// 16-bit PCM mono RIFF/WAVE, the one format the engine's clip loader reads.
class WavWriter {
 public:
  static constexpr int kBitsPerSample = 16;
  static constexpr int kHeaderBytes = 44;

  // Samples are full scale at +-1; anything beyond is clamped rather than wrapped.
  static std::vector<std::uint8_t> Encode(const std::vector<float>& samples, int sampleRate);
  // Throws std::runtime_error naming the file when it cannot be written completely.
  static void Write(const std::filesystem::path& path, const std::vector<float>& samples, int sampleRate);
  static std::int16_t ToPcm(float sample);
};

}  // namespace rb::soundbank
