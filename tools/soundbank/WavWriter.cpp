/*
 * Builds a complete WAV image in memory and then writes it out in one go. Encode puts the 44-byte
 * header ahead of the samples, each converted by ToPcm and appended low byte first. Write adds the
 * file handling and throws when opening or writing fails.
 */
#include "WavWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace rb::soundbank {

namespace {

void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(tag[i]));
  }
}

// RIFF is little-endian whatever the host is, so bytes are laid out by hand.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFFu));
  }
}

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFFu));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFFu));
}

}  // namespace

// Scales by 32767 on both sides, so -1 becomes -32767 and -32768 never occurs; 0.5 rounds to
// 16384.
std::int16_t WavWriter::ToPcm(float sample) {
  const double x = static_cast<double>(sample);
  if (!(x == x)) {
    return 0;  // NaN would otherwise turn into an arbitrary value
  }
  // Clamp before rounding: lround of an infinity is undefined.
  return static_cast<std::int16_t>(std::lround(std::clamp(x, -1.0, 1.0) * 32767.0));
}

std::vector<std::uint8_t> WavWriter::Encode(const std::vector<float>& samples, int sampleRate) {
  constexpr std::uint16_t kChannels = 1;
  constexpr std::uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * kBlockAlign);

  std::vector<std::uint8_t> out;
  out.reserve(kHeaderBytes + dataBytes);
  PutTag(out, "RIFF");
  // RIFF counts what follows this field: the 44-byte header less its first 8 bytes, plus the data.
  // 100 samples are 200 data bytes, so 236 here.
  PutU32(out, 36u + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16u);
  PutU16(out, 1u);  // PCM
  PutU16(out, kChannels);
  PutU32(out, static_cast<std::uint32_t>(sampleRate));
  PutU32(out, static_cast<std::uint32_t>(sampleRate) * kBlockAlign);
  PutU16(out, kBlockAlign);
  PutU16(out, kBitsPerSample);
  PutTag(out, "data");
  PutU32(out, dataBytes);
  for (float s : samples) {
    // The cast keeps the two's complement bits, so -1 is stored as FF FF.
    PutU16(out, static_cast<std::uint16_t>(ToPcm(s)));
  }
  return out;
}

void WavWriter::Write(const std::filesystem::path& path, const std::vector<float>& samples, int sampleRate) {
  const std::vector<std::uint8_t> bytes = Encode(samples, sampleRate);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    throw std::runtime_error("cannot open " + path.string() + " for writing");
  }
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes, so a late write failure reaches the check below.
  file.close();
  if (!file) {
    throw std::runtime_error("failed while writing " + path.string());
  }
}

}  // namespace rb::soundbank
