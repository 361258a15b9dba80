/*
 * Converts between PcmData and RIFF/WAVE bytes, which are little-endian whatever the host. Decode
 * walks the chunk list, validates the format chunk, then copies the first data chunk and stops.
 * Encode writes the smallest plain layout, one format chunk and one data chunk, which Decode can
 * read back. The file versions add disk access around these two and prefix errors with the path.
 */
#include "engine/audio/WavCodec.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/core/DataFile.h"

namespace rb {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// The readers do no bounds checks; callers make sure the bytes exist. Low byte first: 0x22 0x56
// reads as 0x5622, which is 22050.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  // Each byte is widened before the shift, since shifting an int by 24 could reach its sign bit.
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
// Compares exactly four bytes, so a shorter name needs its padding, as in "fmt " with a trailing
// space.
bool Tag(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
  return std::memcmp(b.data() + at, tag, 4) == 0;
}
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

// `out` is written only once the format and the data size have passed, so a failure leaves it as
// it was.
bool WavCodec::Decode(std::span<const std::uint8_t> b, PcmData& out, std::string& error) {
  if (b.size() < 12 || !Tag(b, 0, "RIFF") || !Tag(b, 8, "WAVE")) {
    error = "not a RIFF/WAVE file";
    return false;
  }
  bool haveFormat = false;
  int channels = 0;
  int rate = 0;
  std::size_t pos = 12;
  // Runs while a full 8-byte chunk header remains; fewer stray bytes at the end are ignored.
  while (pos + 8 <= b.size()) {
    std::uint32_t size = U32(b, pos + 4);
    std::size_t body = pos + 8;
    if (Tag(b, pos, "fmt ")) {
      // 16 bytes cover the fields read below, up to the bit depth at offset 14. The second test
      // stops a chunk from running past the end of the input.
      if (size < 16 || body + size > b.size()) {
        error = "the fmt chunk is too short";
        return false;
      }
      std::uint16_t format = U16(b, body);
      channels = U16(b, body + 2);
      // A rate above the int range turns negative here and is caught by the lower bound below.
      rate = static_cast<int>(U32(b, body + 4));
      std::uint16_t bits = U16(b, body + 14);
      if (format == kFormatExtensible) {
        // The sub-format GUID starts with the plain format code.
        if (size < 40) {
          error = "the extensible fmt chunk is too short";
          return false;
        }
        format = U16(b, body + 24);
      }
      if (format != kFormatPcm) {
        error = fmt::format("format code {} is not integer PCM", format);
        return false;
      }
      if (bits != 16) {
        error = fmt::format("{}-bit samples; only 16-bit PCM is supported", bits);
        return false;
      }
      if (channels != 1 && channels != 2) {
        error = fmt::format("{} channels; only mono and stereo are supported", channels);
        return false;
      }
      if (rate < 1000 || rate > 384000) {
        error = fmt::format("sample rate {} Hz is out of range", rate);
        return false;
      }
      haveFormat = true;
    } else if (Tag(b, pos, "data")) {
      // The channel count is needed to split the data into frames, so the format must already be
      // known.
      if (!haveFormat) {
        error = "the data chunk comes before the fmt chunk";
        return false;
      }
      if (body + size > b.size()) {
        error = fmt::format("the data chunk claims {} bytes but only {} follow", size, b.size() - body);
        return false;
      }
      // Stereo frames take 4 bytes: a 10-byte chunk yields 2 frames, or 4 samples, and its last 2
      // bytes are ignored.
      std::size_t frameBytes = 2u * static_cast<std::size_t>(channels);
      std::size_t frames = size / frameBytes;  // a trailing partial frame is dropped
      if (frames == 0) {
        error = "the data chunk holds no samples";
        return false;
      }
      out.channels = channels;
      out.sampleRate = rate;
      out.samples.resize(frames * static_cast<std::size_t>(channels));
      for (std::size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = static_cast<std::int16_t>(U16(b, body + 2 * i));
      return true;
    }
    // Unknown chunks are stepped over as well. A 5-byte chunk at 12 puts the next one at 12 + 8 +
    // 5 + 1 = 26.
    pos = body + size + (size & 1u);  // chunks are padded to even sizes
  }
  error = haveFormat ? "no data chunk" : "no fmt chunk";
  return false;
}

std::vector<std::uint8_t> WavCodec::Encode(const PcmData& pcm) {
  auto dataBytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
  auto channels = static_cast<std::uint16_t>(pcm.channels);
  std::vector<std::uint8_t> out;
  // The header takes 44 bytes: 12 for RIFF/WAVE, 24 for the format chunk and 8 for the data
  // chunk's header.
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field, so it is 44 - 8 = 36 plus the data.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, kFormatPcm);
  Put16(out, channels);
  Put32(out, static_cast<std::uint32_t>(pcm.sampleRate));
  // Bytes per second, then bytes per frame: 22050 Hz stereo gives 88200 and 4.
  Put32(out, static_cast<std::uint32_t>(pcm.sampleRate) * channels * 2);
  Put16(out, static_cast<std::uint16_t>(channels * 2));
  Put16(out, 16);
  PutTag(out, "data");
  // Two bytes per sample make this even, so no pad byte has to follow the data.
  Put32(out, dataBytes);
  for (std::int16_t s : pcm.samples) Put16(out, static_cast<std::uint16_t>(s));
  return out;
}

bool WavCodec::ReadFile(const std::filesystem::path& file, PcmData& out, std::string& error) {
  DataFileRead read = ReadDataFile(file, kMaxFileBytes);
  if (!read.Ok()) {
    error = fmt::format("{}: cannot be read ({})", file.string(),
                        read.status == DataFileRead::Status::Missing ? std::string("it does not exist") : read.problem);
    return false;
  }
  // The file arrives as text characters; Decode needs them as unsigned bytes.
  std::vector<std::uint8_t> bytes(read.text.begin(), read.text.end());
  std::string why;
  if (!Decode(bytes, out, why)) {
    error = fmt::format("{}: {}", file.string(), why);
    return false;
  }
  return true;
}

bool WavCodec::WriteFile(const std::filesystem::path& file, const PcmData& pcm, std::string& error) {
  std::vector<std::uint8_t> bytes = Encode(pcm);
  // Truncating on open keeps the tail of a longer old file from surviving behind the new data.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    error = fmt::format("{}: cannot be written ({})", file.string(), std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace rb
