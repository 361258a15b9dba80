/*
 * Turns Ogg Vorbis data into the same PcmData the WAV codec produces. ReadFile checks the size,
 * loads the whole file into memory and hands it to Decode, then puts the path in front of any
 * error. Decode works on plain bytes and leaves `out` untouched unless the stream is accepted.
 */
#include "engine/audio/VorbisCodec.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

// Desktops link Debian's prebuilt stb; the browser build has none, so the decoder is compiled in here.
#ifndef __EMSCRIPTEN__
#define STB_VORBIS_HEADER_ONLY
#endif
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_vorbis.h>
#pragma GCC diagnostic pop

namespace rb {

bool VorbisCodec::Decode(std::span<const std::uint8_t> bytes, PcmData& out, std::string& error) {
  // Repeated here for callers that pass bytes directly; the limit also keeps the size within the
  // int that stb_vorbis takes.
  if (bytes.size() > static_cast<std::size_t>(kMaxFileBytes)) {
    error = "too large for a sound clip";
    return false;
  }
  int channels = 0;
  int rate = 0;
  short* samples = nullptr;
  // stb_vorbis allocates `samples` with malloc, so each path after a successful decode must free
  // it.
  int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &samples);
  if (frames < 0 || !samples) {
    error = "not an Ogg Vorbis stream";
    return false;
  }
  if (channels < 1 || channels > 2 || rate < 1) {
    std::free(samples);
    error = fmt::format("{} channels at {} Hz (expected mono or stereo)", channels, rate);
    return false;
  }
  out.channels = channels;
  out.sampleRate = rate;
  // `frames` counts per channel and the samples are interleaved: 100 stereo frames are 200 values.
  out.samples.assign(samples, samples + static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
  std::free(samples);
  return true;
}

bool VorbisCodec::ReadFile(const std::filesystem::path& file, PcmData& out, std::string& error) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) {
    error = fmt::format("{}: cannot be read ({})", file.string(), ec.message());
    return false;
  }
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > kMaxFileBytes) {
    error = fmt::format("{}: {} bytes is too large for a sound clip", file.string(), size);
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // A read that comes up short also fails here, so Decode never sees a partly filled buffer.
  if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    error = fmt::format("{}: cannot be read ({})", file.string(), std::strerror(errno));
    return false;
  }
  std::string why;
  if (!Decode(bytes, out, why)) {
    error = fmt::format("{}: {}", file.string(), why);
    return false;
  }
  return true;
}

}  // namespace rb
