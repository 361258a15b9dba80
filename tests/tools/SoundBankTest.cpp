/*
 * Checks the sound bank in two ways. The fixture loads the index and WAV files that the build left
 * on disk, once for the suite, and its tests compare that one list with the expected names,
 * lengths, levels and loop seams, and with a fresh run of the generator. When the list is empty
 * SetUp fails first and the test bodies do not run. The plain tests at the end need no built bank:
 * they write to the temporary folder and check the files, the index and the error text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/soundbank/Dsp.h"
#include "tools/soundbank/SoundBank.h"
#include "tools/soundbank/WavWriter.h"

namespace rb::soundbank {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector rather than an error, so a clip missing from
// the folder shows up as a failed size check in IndexLengthsMatchTheFiles.
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

nlohmann::json ReadJson(const fs::path& path) {
  std::ifstream file(path);
  return nlohmann::json::parse(file);
}

struct ShippedClip {
  std::string name;
  std::string kind;
  double seconds = 0.0;
  std::vector<std::uint8_t> bytes;
  Buffer samples;  // decoded back from the 16-bit data
};

// Checks run on the bank the build wrote to disk, which is what the game ships; reading it back is
// much cheaper than synthesising it again in every test process.
class SoundBankTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    bank = new std::vector<ShippedClip>();
    const fs::path dir = RB_SOUNDBANK_DIR;
    // Without an index the list stays empty and SetUp names the target to build; parsing a missing
    // file would throw here instead.
    if (!fs::exists(dir / "index.json")) {
      return;
    }
    for (const nlohmann::json& entry : ReadJson(dir / "index.json")) {
      ShippedClip clip;
      clip.name = entry.at("name").get<std::string>();
      clip.kind = entry.at("kind").get<std::string>();
      clip.seconds = entry.at("seconds").get<double>();
      clip.bytes = ReadFile(dir / entry.at("file").get<std::string>());
      // Starts past the header and takes whole pairs only, so a short file gives no samples and an
      // odd last byte is ignored. A 50-byte file gives i = 44, 46 and 48, three samples.
      for (std::size_t i = WavWriter::kHeaderBytes; i + 1 < clip.bytes.size(); i += 2) {
        // The low byte comes first. Both bytes widen to int before they are joined, and the cast
        // restores the sign: FF FF becomes 65535 and then -1.
        const auto pcm = static_cast<std::int16_t>(clip.bytes[i] | (clip.bytes[i + 1] << 8));
        // The divisor matches the encoder's scale, so code 32767 reads back as exactly 1.0.
        clip.samples.push_back(static_cast<float>(pcm / 32767.0));
      }
      bank->push_back(std::move(clip));
    }
  }

  static void TearDownTestSuite() {
    delete bank;
    bank = nullptr;
  }

  void SetUp() override {
    ASSERT_FALSE(bank->empty()) << "build the rb_soundbank_data target first: " << RB_SOUNDBANK_DIR;
  }

  static std::vector<ShippedClip>* bank;
};

std::vector<ShippedClip>* SoundBankTest::bank = nullptr;

TEST_F(SoundBankTest, HoldsExactlyTheClipsTheGameNames) {
  const std::vector<std::string> expected{
      "tick",        "swing_1",    "swing_2",    "swing_3",     "swing_4",      "hit_flesh_1", "hit_flesh_2",
      "hit_flesh_3", "hit_dull_1", "hit_dull_2", "hit_dull_3",  "block_1",      "block_2",     "block_3",
      "parry_1",     "parry_2",    "footstep_1", "footstep_2",  "footstep_3",   "footstep_4",  "grunt_1",
      "grunt_2",     "grunt_3",    "shop_buy",   "shop_select", "shop_nomoney", "shop_unlock", "ad_prompt",
      "click",       "win",        "lose",       "music_1",     "music_2",      "music_3"};
  // The order counts as well as the names, because the loop below pairs the index with this list
  // by position.
  EXPECT_EQ(SoundBank::Names(), expected);
  ASSERT_EQ(bank->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*bank)[i].name, expected[i]);
    EXPECT_EQ((*bank)[i].kind, expected[i].rfind("music_", 0) == 0 ? "music" : "sfx") << expected[i];
  }
  EXPECT_THROW(SoundBank::Generate("swing_5"), std::invalid_argument);
}

TEST_F(SoundBankTest, IndexLengthsMatchTheFiles) {
  for (const ShippedClip& c : *bank) {
    // Stops on a file shorter than a header, since the comparison below reads that many bytes from
    // it.
    ASSERT_GE(c.bytes.size(), static_cast<std::size_t>(WavWriter::kHeaderBytes)) << c.name;
    // Rounding recovers the whole frame count from a length in seconds. At 22050 frames a second,
    // 0.1 s would be 2205 frames, so 44 + 4410 = 4454 bytes.
    const auto frames = static_cast<std::size_t>(std::llround(c.seconds * kSampleRate));
    EXPECT_EQ(c.bytes.size(), WavWriter::kHeaderBytes + 2 * frames) << c.name;
    // Same header as a silent clip of that length: format, rate and both chunk sizes agree.
    const std::vector<std::uint8_t> silent = WavWriter::Encode(Buffer(frames, 0.0f), kSampleRate);
    EXPECT_TRUE(std::equal(silent.begin(), silent.begin() + WavWriter::kHeaderBytes, c.bytes.begin()))
        << c.name << " header";
  }
}

TEST_F(SoundBankTest, EveryClipIsAudibleAndStopsShortOfFullScale) {
  for (const ShippedClip& c : *bank) {
    const double peak = Peak(c.samples);
    // A sample at code 32767 decodes to 1.0 and fails, while 32766 passes. The lower limit below
    // is a gain of about 0.25.
    EXPECT_LT(peak, 1.0) << c.name << " reaches full scale";
    EXPECT_GT(peak, DbToGain(-12.0)) << c.name << " is nearly silent";
    if (c.kind == "sfx") {
      // A one-shot ends at rest, so it never stops on a click.
      EXPECT_LT(std::fabs(c.samples.back()), 0.01) << c.name;
    }
  }
}

// The limits are inclusive and apply to names that begin with the prefix, so "swing_" covers four
// clips. Clips without a row, such as the grunts, are not measured here.
TEST_F(SoundBankTest, DurationsSuitEachUse) {
  struct Range {
    std::string prefix;
    double low;
    double high;
  };
  const std::vector<Range> ranges{{"tick", 0.03, 0.3},  {"swing_", 0.25, 0.45}, {"footstep_", 0.08, 0.4},
                                  {"block_", 0.3, 0.8}, {"parry_", 0.5, 1.2},   {"click", 0.01, 0.15},
                                  {"win", 2.0, 3.0},    {"lose", 2.0, 3.0},     {"music_", 40.0, 90.0}};
  for (const Range& r : ranges) {
    for (const ShippedClip& c : *bank) {
      if (c.name.rfind(r.prefix, 0) == 0) {
        EXPECT_GE(c.seconds, r.low) << c.name;
        EXPECT_LE(c.seconds, r.high) << c.name;
      }
    }
  }
}

TEST_F(SoundBankTest, MusicSitsAtListeningLevelAndLoopsWithoutASeam) {
  for (const ShippedClip& c : *bank) {
    if (c.kind != "music") {
      continue;
    }
    const Buffer& x = c.samples;
    const double rmsDb = GainToDb(Rms(x));
    EXPECT_GE(rmsDb, -18.0) << c.name;
    EXPECT_LE(rmsDb, -12.0) << c.name;
    // -1 dB is a gain of about 0.891. The extra 1e-4 leaves room for 16-bit rounding, which moves
    // a sample by about 0.000015 at most.
    EXPECT_LE(Peak(x), DbToGain(-1.0) + 1e-4) << c.name << " is past the limiter ceiling";

    // A loop that fades out or stops dead would be quiet at its end.
    const auto tail = static_cast<std::ptrdiff_t>(SecondsToSamples(0.25));
    EXPECT_GT(GainToDb(Rms(Buffer(x.end() - tail, x.end()))), -30.0) << c.name;

    // Stepping from the last sample to the first must look like any other step in the track.
    double largestStep = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i) {
      largestStep = std::max(largestStep, std::fabs(static_cast<double>(x[i]) - x[i - 1]));
    }
    // The seam may be at most half the largest step: if that step is 0.2, the first and last
    // samples may differ by 0.1.
    EXPECT_LE(std::fabs(static_cast<double>(x.front()) - x.back()), largestStep * 0.5) << c.name;
  }
}

TEST_F(SoundBankTest, FreshGenerationMatchesTheBuildByteForByte) {
  // The build ran the generator in another process; identical bytes here prove it deterministic.
  const std::vector<Clip> clips = SoundBank::GenerateAll();
  // Clips are paired by position, so the counts must agree before the loop.
  ASSERT_EQ(clips.size(), bank->size());
  for (std::size_t i = 0; i < clips.size(); ++i) {
    EXPECT_EQ(WavWriter::Encode(clips[i].samples, kSampleRate), (*bank)[i].bytes) << clips[i].name;
  }
}

TEST(SoundBankWrite, WritesFilesThenACompleteIndex) {
  const fs::path dir = fs::path(testing::TempDir()) / "rb_soundbank_test" / "nested";
  // Removes what an earlier run left, so Write has to create both folder levels itself.
  fs::remove_all(dir.parent_path());
  const std::vector<Clip> clips{SoundBank::Generate("click"), SoundBank::Generate("tick")};
  SoundBank::Write(clips, dir);
  const nlohmann::json index = ReadJson(dir / "index.json");
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index[0].at("name"), "click");
  EXPECT_EQ(index[1].at("file"), "tick.wav");
  EXPECT_DOUBLE_EQ(index[1].at("seconds").get<double>(), clips[1].Seconds());
  EXPECT_EQ(ReadFile(dir / "tick.wav"), WavWriter::Encode(clips[1].samples, kSampleRate));
  EXPECT_FALSE(fs::exists(dir / "index.json.partial"));
  fs::remove_all(dir.parent_path());
}

TEST(SoundBankWrite, UnwritableFolderIsReportedByName) {
  const fs::path blocker = fs::path(testing::TempDir()) / "rb_soundbank_blocker";
  fs::remove_all(blocker);
  // The temporary stream closes at the end of this statement, so the file is in place before Write
  // tries to use its path as a folder.
  std::ofstream(blocker) << "a file where a folder should go";
  try {
    SoundBank::Write({Clip{"click", ClipKind::Sfx, Buffer(10, 0.0f)}}, blocker / "bank");
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("rb_soundbank_blocker"), std::string::npos) << e.what();
  }
  fs::remove_all(blocker);
}

}  // namespace
}  // namespace rb::soundbank
