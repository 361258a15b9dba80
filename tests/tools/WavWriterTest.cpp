/*
 * Pins down the bytes that WavWriter produces by reading them back at fixed offsets: the 44-byte
 * header first, then the conversion of samples to 16 bits, and last the error for a path that
 * cannot be written. The small readers do not check bounds, so they need a buffer that is long
 * enough.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/soundbank/WavWriter.h"

namespace rb::soundbank {
namespace {

// Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would not
// fit a signed int. Bytes 22 56 00 00 give 0x5622 = 22050.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::string Tag(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::string(b.begin() + at, b.begin() + at + 4);
}

TEST(WavWriter, HeaderIsCanonicalPcmMono16) {
  const std::vector<std::uint8_t> b = WavWriter::Encode({0.0f, 0.25f, -0.25f}, 22050);
  ASSERT_EQ(b.size(), 44u + 6u);
  EXPECT_EQ(Tag(b, 0), "RIFF");
  // The RIFF size leaves out the first 8 bytes of the file: 50 - 8 = 42.
  EXPECT_EQ(U32(b, 4), 36u + 6u);
  EXPECT_EQ(Tag(b, 8), "WAVE");
  EXPECT_EQ(Tag(b, 12), "fmt ");
  EXPECT_EQ(U32(b, 16), 16u);
  EXPECT_EQ(U16(b, 20), 1u);  // PCM
  EXPECT_EQ(U16(b, 22), 1u);  // mono
  EXPECT_EQ(U32(b, 24), 22050u);
  EXPECT_EQ(U32(b, 28), 44100u);  // byte rate
  EXPECT_EQ(U16(b, 32), 2u);      // block align
  EXPECT_EQ(U16(b, 34), 16u);
  EXPECT_EQ(Tag(b, 36), "data");
  EXPECT_EQ(U32(b, 40), 6u);
}

TEST(WavWriter, EmptyClipStillHasValidHeader) {
  const std::vector<std::uint8_t> b = WavWriter::Encode({}, 22050);
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(U32(b, 4), 36u);
  EXPECT_EQ(U32(b, 40), 0u);
}

TEST(WavWriter, SamplesAreRoundedLittleEndianAndClamped) {
  struct Case {
    float in;
    std::int16_t out;
  };
  // The scale is 32767 on both sides, so -1 gives -32767. 0.5 gives 16383.5, which rounds away
  // from zero.
  const std::vector<Case> cases{
      {0.0f, 0},
      {1.0f, 32767},
      {-1.0f, -32767},
      {0.5f, 16384},
      {-0.5f, -16384},
      {1.5f, 32767},
      {-7.0f, -32767},
      {1.0f / 32767.0f, 1},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {std::numeric_limits<float>::infinity(), 32767},
  };
  std::vector<float> samples;
  for (const Case& c : cases) {
    samples.push_back(c.in);
  }
  const std::vector<std::uint8_t> b = WavWriter::Encode(samples, 22050);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(static_cast<std::int16_t>(U16(b, 44 + 2 * i)), cases[i].out) << "sample " << i << " = " << cases[i].in;
  }
}

TEST(WavWriter, UnwritablePathIsReportedByName) {
  const std::string path = "/nonexistent-folder-for-test/clip.wav";
  try {
    WavWriter::Write(path, {0.0f}, 22050);
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace rb::soundbank
