// VorbisCodec: decodes Ogg Vorbis files (mono or stereo) into 16-bit PCM with stb_vorbis. The browser
// build ships its sound bank this way, about a tenth of the size of the WAV files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "engine/audio/WavCodec.h"

namespace rb {

class VorbisCodec {
 public:
  // On failure `error` says what is wrong with the data (the caller adds the file name).
  static bool Decode(std::span<const std::uint8_t> bytes, PcmData& out, std::string& error);
  // `error` starts with the path.
  static bool ReadFile(const std::filesystem::path& file, PcmData& out, std::string& error);

  static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
};

}  // namespace rb
