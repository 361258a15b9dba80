// WavCodec: reads and writes RIFF/WAVE files of 16-bit PCM, mono or stereo (plain or extensible headers).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace rb {

struct PcmData {
  int channels = 1;
  int sampleRate = 22050;
  std::vector<std::int16_t> samples;  // interleaved frames
};

class WavCodec {
 public:
  // On failure `error` says what is wrong with the data (the caller adds the file name).
  static bool Decode(std::span<const std::uint8_t> bytes, PcmData& out, std::string& error);
  static std::vector<std::uint8_t> Encode(const PcmData& pcm);

  // File versions: `error` starts with the path.
  static bool ReadFile(const std::filesystem::path& file, PcmData& out, std::string& error);
  static bool WriteFile(const std::filesystem::path& file, const PcmData& pcm, std::string& error);

  static constexpr std::uintmax_t kMaxFileBytes = 256u << 20;  // far above any clip we ship
};

}  // namespace rb
