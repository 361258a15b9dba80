/*
 * Follows clip data from bytes to playable clips: the WAV and Ogg Vorbis decoders first, then a
 * folder of clips listed by index.json, then a device that loads such a folder. Decoders report
 * failure by returning false with a reason in the error string, and the library collects such
 * reasons as problems while it goes on loading. The WAV tests patch encoded bytes at fixed
 * offsets, so they depend on Encode writing a 44-byte header with the samples straight after it.
 * The folder tests build their bank on disk in a temporary directory of their own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "AudioTestScene.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/audio/VorbisCodec.h"
#include "engine/audio/WavCodec.h"

namespace rb::test {
namespace {

namespace fs = std::filesystem;

// Encodes one channel. The samples start at byte 44, after the 12-byte RIFF header, the 24-byte
// fmt chunk and the 8-byte data chunk header.
std::vector<std::uint8_t> MonoWav(std::vector<std::int16_t> samples, int rate = 22050) {
  return WavCodec::Encode({1, rate, std::move(samples)});
}
// Overwrites two bytes in little-endian order, as WAV stores its numbers. The caller must keep at
// + 1 inside the buffer.
void Put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(WavCodec, RoundTripsMonoAndStereoAndSkipsChunksItDoesNotKnow) {
  PcmData stereo{2, 44100, {1, -1, 32767, -32768, 5, 6}};
  std::vector<std::uint8_t> bytes = WavCodec::Encode(stereo);
  // A LIST chunk of odd size (padded) between fmt and data, as editors write them.
  std::vector<std::uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  // Byte 36 is where the fmt chunk ends: 12 + 8 + 16. The inserted chunk claims 3 bytes but takes
  // 4 with its padding, so a reader that skipped only 3 would land on the pad byte and miss the
  // data chunk.
  bytes.insert(bytes.begin() + 36, list.begin(), list.end());
  PcmData back;
  std::string error;
  ASSERT_TRUE(WavCodec::Decode(bytes, back, error)) << error;
  EXPECT_EQ(back.channels, 2);
  EXPECT_EQ(back.sampleRate, 44100);
  EXPECT_EQ(back.samples, stereo.samples);
}

TEST(WavCodec, ReadsTheExtensibleHeaderOfPcm) {
  // fmt chunk of 40 bytes, format 0xFFFE, sub-format PCM: what OpenAL's wave writer produces.
  std::vector<std::uint8_t> plain = MonoWav({100, -100});
  std::vector<std::uint8_t> b(plain.begin(), plain.begin() + 36);
  // The low byte of the fmt chunk's size, raised from 16 to 40 to cover the 24 bytes added below.
  b[16] = 40;
  Put16(b, 20, 0xFFFE);
  // Two bytes of extension size, two of valid bits, four of channel mask and sixteen of GUID. The
  // extension size does not count itself, hence 22.
  std::vector<std::uint8_t> ext(24, 0);
  ext[0] = 22;  // cbSize
  ext[2] = 16;  // valid bits
  ext[8] = 1;   // sub-format GUID begins with the PCM code
  b.insert(b.end(), ext.begin(), ext.end());
  b.insert(b.end(), plain.begin() + 36, plain.end());
  PcmData pcm;
  std::string error;
  ASSERT_TRUE(WavCodec::Decode(b, pcm, error)) << error;
  EXPECT_EQ(pcm.samples, (std::vector<std::int16_t>{100, -100}));
}

TEST(WavCodec, MalformedDataIsRefusedWithTheReason) {
  // Each case damages its own fresh copy of a valid file with four samples, so only one thing is
  // wrong at a time.
  auto wav = [](auto change) {
    std::vector<std::uint8_t> b = MonoWav({1, 2, 3, 4});
    change(b);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  // Offsets in the header: format code at 20, channels at 22, sample rate at 24, bits per sample
  // at 34. The rate is a 32-bit field, but 22050 fits in its low half, so clearing two bytes makes
  // it 0. Four samples are 8 bytes, of which 5 remain after cutting 3. Renaming the chunk at 12
  // turns fmt into an unknown chunk that is skipped, so data is met first.
  std::vector<Case> cases = {
      {"empty", {}, "not a RIFF/WAVE file"},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "not a RIFF/WAVE file"},
      {"8-bit", wav([](auto& b) { Put16(b, 34, 8); }), "8-bit samples; only 16-bit PCM"},
      {"float", wav([](auto& b) { Put16(b, 20, 3); }), "format code 3 is not integer PCM"},
      {"6 channels", wav([](auto& b) { Put16(b, 22, 6); }), "6 channels"},
      {"rate 0", wav([](auto& b) { Put16(b, 24, 0); }), "sample rate 0 Hz"},
      {"truncated", wav([](auto& b) { b.resize(b.size() - 3); }), "claims 8 bytes but only 5 follow"},
      {"no samples", MonoWav({}), "holds no samples"},
      {"no data", wav([](auto& b) { b.resize(36); }), "no data chunk"},
      {"data first", wav([](auto& b) { std::copy_n("junk", 4, b.begin() + 12); }), "data chunk comes before"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    PcmData pcm;
    std::string error;
    EXPECT_FALSE(WavCodec::Decode(c.bytes, pcm, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// tone.ogg: 0.1 s of 440 Hz at a quarter of full scale, mono 22050 Hz, as oggenc -q 0 writes it.
TEST(VorbisCodec, DecodesTheBrowserBuildsClipsAndRefusesWhatIsNotVorbis) {
  const fs::path tone = fs::path(RB_AUDIO_TEST_DATA) / "tone.ogg";
  PcmData pcm;
  std::string error;
  ASSERT_TRUE(VorbisCodec::ReadFile(tone, pcm, error)) << error;
  EXPECT_EQ(pcm.channels, 1);
  EXPECT_EQ(pcm.sampleRate, 22050);
  // 0.1 s at 22050 Hz is 2205 samples.
  EXPECT_NEAR(static_cast<double>(pcm.samples.size()), 2205.0, 64.0);
  double sum = 0;
  for (std::int16_t v : pcm.samples) sum += static_cast<double>(v) * v;
  double rms = std::sqrt(sum / static_cast<double>(pcm.samples.size()));
  // A sine's RMS is its peak divided by the square root of 2, here about 5793.
  EXPECT_NEAR(rms, 8192 / std::sqrt(2.0), 800.0);  // lossy, but the same loudness

  // A clip named .ogg goes through the decoder; one cut short is refused with the file's name.
  std::string name;
  // The last argument receives the reason when loading fails, which is why it is printed by the
  // assert.
  ClipRef clip = AudioClip::Load(tone, "tone", name);
  ASSERT_TRUE(clip) << name;
  EXPECT_NEAR(clip->Seconds(), 0.1, 0.005);
  std::ifstream in(tone, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const fs::path cut = fs::temp_directory_path() / ("rb-cut-" + std::to_string(getpid()) + ".ogg");
  // The temporary stream closes at the end of this statement, so the shortened file is complete on
  // disk before it is loaded.
  std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 3));
  EXPECT_FALSE(AudioClip::Load(cut, "cut", error));
  EXPECT_NE(error.find(cut.string()), std::string::npos) << error;
  EXPECT_NE(error.find("Ogg Vorbis"), std::string::npos) << error;
  fs::remove(cut);
  // Valid audio in another container must be refused as well.
  std::vector<std::uint8_t> wav = MonoWav({1, 2, 3});
  EXPECT_FALSE(VorbisCodec::Decode(wav, pcm, error));
}

// Gives each test an empty bank folder and removes it afterwards. The process id and test name in
// the path keep test programs running side by side out of each other's files.
struct BankFolder : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("rb-audio-bank-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    // Clears what an interrupted run with the same path may have left.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Writes a real, decodable tone. It returns void because ASSERT_TRUE can only be used in such a
  // function.
  void Wav(const std::string& file, double seconds) {
    std::string error;
    ASSERT_TRUE(WavCodec::WriteFile(dir / file, {1, 22050, AudioClip::Tone("", seconds)->Samples()}, error)) << error;
  }
  void Write(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }
};

TEST_F(BankFolder, LoadsEveryListedClipByName) {
  Wav("tick.wav", 0.1);
  Wav("swing_1.wav", 0.2);
  Wav("swing_2.wav", 0.3);
  Wav("swing_4.wav", 0.3);
  Write("index.json", R"([
    {"name": "tick", "file": "tick.wav", "seconds": 0.1, "kind": "sfx"},
    {"name": "swing_1", "file": "swing_1.wav", "seconds": 0.2, "kind": "sfx"},
    {"name": "swing_2", "file": "swing_2.wav", "seconds": 0.3, "kind": "sfx"},
    {"name": "swing_4", "file": "swing_4.wav", "seconds": 0.3, "kind": "sfx"}])");
  ClipLibrary library;
  ClipLibrary::LoadReport report = library.LoadFolder(dir);
  // The message is evaluated only if the check fails, so the first problem is not read from an
  // empty list.
  EXPECT_TRUE(report.Ok()) << report.problems[0];
  EXPECT_EQ(report.loaded, 4);
  ASSERT_NE(library.Find("tick"), nullptr);
  EXPECT_EQ(library.Find("tick")->Name(), "tick");
  EXPECT_NEAR(library.Find("swing_2")->Seconds(), 0.3, 1e-4);
  EXPECT_EQ(library.Find("swing_3"), nullptr);
  auto swings = library.Numbered("swing");  // stops at the gap before swing_4
  ASSERT_EQ(swings.size(), 2u);
  EXPECT_EQ(swings[1]->Name(), "swing_2");
}

TEST_F(BankFolder, AMissingOrUnreadableIndexIsOneProblemNamingIt) {
  ClipLibrary library;
  struct Case {
    const char* name;
    const char* index;  // null: no index at all
    const char* problem;
  };
  // The last two rows carry no text because their index is made inside the loop, by name. Column
  // 65 in the nested case is the 65th bracket: the parser stops there and does not recurse through
  // all 100,000.
  for (Case c : {Case{"missing", nullptr, "index.json: cannot be opened"},
                 Case{"not JSON", "[{\"name\": ", "index.json: not valid JSON"},
                 Case{"object", R"({"clips": []})", "index.json: expected an array"},
                 Case{"nested 100,000 deep", nullptr, "index.json: not valid JSON (line 1, column 65: nested deeper"},
                 Case{"a folder", nullptr, "index.json: cannot be opened (it is a folder, not a file)"}}) {
    SCOPED_TRACE(c.name);
    // Removes a file or a folder, and does nothing when the path is absent, as in the first case.
    fs::remove_all(dir / "index.json");
    if (c.index) Write("index.json", c.index);
    if (std::string(c.name) == "nested 100,000 deep") Write("index.json", std::string(100000, '['));
    if (std::string(c.name) == "a folder") fs::create_directory(dir / "index.json");  // once aborted the game
    auto report = library.LoadFolder(dir);
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_NE(report.problems[0].find((dir / "index.json").string()), std::string::npos) << report.problems[0];
    EXPECT_NE(report.problems[0].find(c.problem), std::string::npos) << report.problems[0];
  }
  // The same library went through all the cases, and none of them may leave a clip behind.
  EXPECT_EQ(library.Size(), 0u);
}

TEST_F(BankFolder, BadEntriesAndFilesAreReportedOneByOneAndTheRestStillLoads) {
  Wav("good.wav", 0.1);
  // Has the RIFF and WAVE marks, so it gets past the first check and fails for want of a fmt
  // chunk.
  Write("broken.wav", "RIFF....WAVEjunk");
  // The file really exists, so the "escape" entry has to be refused for its path and not because
  // nothing is there.
  std::ofstream(dir.parent_path() / "outside.wav") << "x";
  Write("index.json", R"([
    {"name": "good", "file": "good.wav"},
    "tick",
    {"file": "good.wav"},
    {"name": "nofile"},
    {"name": "absent", "file": "absent.wav"},
    {"name": "broken", "file": "broken.wav"},
    {"name": "escape", "file": "../outside.wav"},
    {"name": "good", "file": "broken.wav"}])");
  ClipLibrary library;
  auto report = library.LoadFolder(dir);
  EXPECT_EQ(report.loaded, 1);
  EXPECT_EQ(library.Names(), (std::vector<std::string>{"good"}));
  // Entries are counted from 0, so the bare "tick" string is entry 1. One problem for each of the
  // seven bad entries, in index order. The second "good" is refused as a duplicate, and the clip
  // loaded first stays.
  std::vector<std::string> expected = {
      "entry 1: expected an object",
      "entry 2: \"name\" must be a non-empty string",
      "entry 3: \"file\" of 'nofile' must be a string",
      (dir / "absent.wav").string() + ": cannot be read",
      (dir / "broken.wav").string() + ": no fmt chunk",
      "entry 6: \"file\" of 'escape' must name a file inside the bank folder",
      "entry 7: 'good' is listed twice",
  };
  // Checked first, since the loop indexes both lists together.
  ASSERT_EQ(report.problems.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NE(report.problems[i].find(expected[i]), std::string::npos) << report.problems[i];
  // It lies beside the bank folder, so TearDown would not remove it.
  fs::remove(dir.parent_path() / "outside.wav");
}

TEST_F(BankFolder, TheDeviceWarnsOfEachProblemAndPlaysWhatItHas) {
  Wav("tick.wav", 0.25);
  Write("index.json", R"([{"name": "tick", "file": "tick.wav"}, {"name": "win", "file": "win.wav"}])");
  Engine engine(QuietAudio());
  // Attached before the bank is loaded, so the warning is caught.
  CapturingSink capture(engine.GetLog());
  AudioDevice& device = AudioDevice::Of(engine);
  // Returns the number of clips loaded, not the number listed.
  EXPECT_EQ(device.LoadSoundBank(dir), 1);
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0].level, LogLevel::Warning);
  EXPECT_TRUE(capture.Contains((dir / "win.wav").string()));
  EXPECT_EQ(device.Clips().Find("win"), nullptr);
  EXPECT_NE(device.Clips().Find("tick"), nullptr);
}

// Read on a worker thread during start-up: nothing is logged until the clips are first asked for, and
// then the device has the same clips and the same warning as when read at once.
TEST_F(BankFolder, ABankReadInTheBackgroundJoinsAtTheFirstUseWithItsWarnings) {
  Wav("tick.wav", 0.25);
  Write("index.json", R"([{"name": "tick", "file": "tick.wav"}, {"name": "win", "file": "win.wav"}])");
  Engine engine(QuietAudio());
  CapturingSink capture(engine.GetLog());
  AudioDevice& device = AudioDevice::Of(engine);
  device.LoadSoundBankInBackground(dir);
  // Holds whether or not the worker has finished by now, because the warnings wait for the first
  // use of the clips.
  EXPECT_TRUE(capture.Lines().empty());
  // as_const selects the const overload of Clips(), and the call further down takes the other one.
  // Whichever comes first joins the background load.
  const ClipLibrary& clips = std::as_const(device).Clips();  // the read-only path settles too
  EXPECT_NE(clips.Find("tick"), nullptr);
  EXPECT_EQ(clips.Find("win"), nullptr);
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_TRUE(capture.Contains((dir / "win.wav").string()));
  device.Clips().Find("tick");
  EXPECT_EQ(capture.Lines().size(), 1u) << "the warnings are logged once";
}

}  // namespace
}  // namespace rb::test
