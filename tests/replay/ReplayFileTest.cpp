// The replay file: what goes in comes out bit for bit, and every kind of damage is refused by name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zlib.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "replay/ReplayFile.h"
#include "replay/ReplayLibrary.h"

namespace rb {
namespace {

// Builds the replay the other tests start from. Frames 5 to 13 each carry a different kind of
// content, so one round trip passes through the events, overrides, commands and reseed.
Replay Sample() {
  Replay r;
  r.build = "1.2.3+abc";
  r.scene = "Game 2";
  r.recordedAt = "2026-12-25 07:00:00";
  // These 64-bit values need more than the 53 bits a double holds exactly, so a conversion through
  // floating point would change them.
  r.random = {42, 0x1234567890ABCDEFull, 0xFEDCBA0987654321ull};
  r.time.gameTime = 12.345678901234567;
  r.time.accumulator = 0.0133333333333;
  r.time.frameCount = 777;
  r.time.timeScale = 0.5f;
  r.prefs = {{"money", {{"int", 200}}}};
  r.input = {{"keys", nlohmann::json::array({4})}};
  r.platform = {{"mobile", true}, {"ads", "instant"}};
  for (int i = 0; i < 500; ++i) {
    ReplayFrame f;
    f.realDelta = i < 300 ? 1.0 / 60.0 : 0.016 + i * 1e-7;  // a fixed run, then a variable one
    if (i == 5) f.events.push_back(InputEvent::KeyPress(Key::W));
    if (i == 6) f.events.push_back(InputEvent::MouseTo({10.5f, -3.25f}, {1.0f, 2.0f}));
    if (i == 7) f.events.push_back(InputEvent::FingerDown(3, {100.0f, 200.0f}));
    if (i == 8) f.events.push_back(InputEvent::StickTo(1, {-0.5f, 1.0f}));
    if (i == 9) f.events.push_back(InputEvent::WheelBy(-2.0f)), f.events.push_back(InputEvent::LostFocus());
    if (i == 10) f.overrides.emplace_back("Horizontal", -1.0f);
    // The two commands carry opposite flags, and only this one has a generator state, so the
    // optional is tried both filled and empty.
    if (i == 11) f.commands.push_back({"timescale 0.5", true, true, Random::State{5, 6, 7}});
    if (i == 12) f.commands.push_back({"autoplay on", false, false, std::nullopt});
    if (i == 13) f.reseed = Random::State{9, 1, 2};
    r.frames.push_back(f);
  }
  r.hashes = {{0, 1}, {1, 0xFFFFFFFFFFFFFFFFull}};
  r.finalHash = 0xABCDEF;
  r.result = "win";
  return r;
}

// Comparing the two encodings alone would miss a field that Encode leaves out, since it would be
// absent from both. The checks on single fields close that gap, and they compare doubles exactly
// because a rounded time would make a replay drift.
TEST(ReplayFileTest, WhatIsWrittenReadsBackBitForBit) {
  Replay in = Sample();
  std::string bytes = ReplayFile::Encode(in);
  Replay out;
  ASSERT_TRUE(ReplayFile::Decode(bytes, in.build, out).ok());
  EXPECT_EQ(ReplayFile::Encode(out), bytes);
  EXPECT_EQ(out.scene, "Game 2");
  EXPECT_EQ(out.random, in.random);
  EXPECT_EQ(out.time.gameTime, in.time.gameTime);
  EXPECT_EQ(out.time.accumulator, in.time.accumulator);
  EXPECT_EQ(out.time.frameCount, 777);
  ASSERT_EQ(out.frames.size(), 500u);
  // Frame 400 lies in the variable stretch, with a delta of 0.016 + 400 * 1e-7 = 0.01604, so it is
  // not covered by the run of equal times.
  EXPECT_EQ(out.frames[400].realDelta, in.frames[400].realDelta);
  EXPECT_EQ(out.frames[6].events[0].position, glm::vec2(10.5f, -3.25f));
  EXPECT_EQ(out.frames[7].events[0].finger, 3);
  EXPECT_EQ(out.frames[9].events.size(), 2u);
  EXPECT_EQ(out.frames[10].overrides[0], (std::pair<std::string, float>{"Horizontal", -1.0f}));
  EXPECT_TRUE(out.frames[11].commands[0].beforeFrame);
  EXPECT_FALSE(out.frames[12].commands[0].replayed);
  EXPECT_EQ(out.frames[11].commands[0].randomBefore, (Random::State{5, 6, 7}));
  EXPECT_FALSE(out.frames[12].commands[0].randomBefore.has_value());
  ASSERT_TRUE(out.frames[13].reseed.has_value());
  EXPECT_EQ(out.frames[13].reseed->s1, 2u);
  EXPECT_EQ(out.hashes[1].hash, 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(out.finalHash, 0xABCDEFu);
  EXPECT_EQ(out.result, "win");
}

TEST(ReplayFileTest, QuietFramesCostAlmostNothing) {
  Replay r = Sample();
  // Frame 0 has no events, so this gives 10800 identical frames. Even one byte for each would
  // break the limit.
  r.frames.assign(3 * 60 * 60, r.frames[0]);  // three minutes with nothing pressed
  EXPECT_LT(ReplayFile::Encode(r).size(), 1000u);
}

// A player who never stops moving the mouse, on a window whose frame times all differ: three minutes
// still fit in a few hundred kB.
TEST(ReplayFileTest, ABusyThreeMinutesStaysSmall) {
  Replay r = Sample();
  r.frames.clear();
  // The fixed seed gives the same movements on each run, so the size can be compared with a limit.
  Random random(3);
  glm::vec2 mouse(640.0f, 360.0f);
  for (int i = 0; i < 3 * 60 * 60; ++i) {
    ReplayFrame f;
    f.realDelta = 1.0 / 60.0 + (random.Value() - 0.5) * 0.004;
    for (int m = 0; m < 2; ++m) {
      glm::vec2 step(static_cast<float>(random.Range(-6, 7)), static_cast<float>(random.Range(-4, 5)));
      mouse += step;
      f.events.push_back(InputEvent::MouseTo(mouse, step));
    }
    // The button goes down every 45 frames and up five frames later; the key is held for 90 of
    // every 120 frames.
    if (i % 45 == 0) f.events.push_back(InputEvent::ButtonPress(0));
    if (i % 45 == 5) f.events.push_back(InputEvent::ButtonRelease(0));
    if (i % 120 == 0) f.events.push_back(InputEvent::KeyPress(Key::W));
    if (i % 120 == 90) f.events.push_back(InputEvent::KeyRelease(Key::W));
    r.frames.push_back(std::move(f));
  }
  std::size_t bytes = ReplayFile::Encode(r).size();
  RecordProperty("bytes", static_cast<int>(bytes));
  std::printf("a busy three-minute replay: %zu bytes\n", bytes);
  // The limit allows 409600 / 10800, or about 38 bytes a frame. Stored plainly, one double and two
  // mouse events of four floats already take 40, so the encoding has to save space on input that
  // hardly repeats.
  EXPECT_LT(bytes, 400u * 1024u);
}

TEST(ReplayFileTest, DamageAndOtherBuildsAreRefusedByName) {
  const std::string good = ReplayFile::Encode(Sample());
  struct Case {
    const char* name;
    std::string bytes;
    std::string build;
    ReplayReadStatus status;
    const char* says;
  };
  std::string flipped = good;
  // Flipping one bit always yields a different byte and leaves the length alone, so the checksum
  // has to catch it.
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
  std::string newer = good;
  // Byte 8 lies in the format version. A file of another version counts as OtherBuild, not as
  // Malformed, because it isn't damaged.
  newer[8] = 2;
  const Case cases[] = {
      {"empty", "", "", ReplayReadStatus::Malformed, "does not start"},
      {"not a replay", "{\"seed\": 1}", "", ReplayReadStatus::Malformed, "does not start"},
      {"cut short", good.substr(0, good.size() - 10), "", ReplayReadStatus::Malformed, "length"},
      {"padded", good + "x", "", ReplayReadStatus::Malformed, "length"},
      {"a byte changed in the middle", flipped, "", ReplayReadStatus::Malformed, "checksum"},
      {"a newer format", newer, "", ReplayReadStatus::OtherBuild, "format version 2"},
      {"another build", good, "9.9.9+other", ReplayReadStatus::OtherBuild, "1.2.3+abc"},
  };
  for (const Case& c : cases) {
    Replay out;
    ReplayReadResult r = ReplayFile::Decode(c.bytes, c.build, out);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.error;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.name << ": " << r.error;
  }
}

// A file that is well formed on the outside (checksum and all) but whose header claims a trillion frames,
// one short run away: refused before anything is allocated for them.
TEST(ReplayFileTest, AHeaderThatClaimsATrillionFramesIsRefused) {
  Replay r = Sample();
  r.frames.resize(1);
  std::string good = ReplayFile::Encode(r);
  Replay back;
  // The ordinary one-frame file must decode first; its opening bytes are reused below, so a
  // refusal later can't be blamed on them.
  ASSERT_TRUE(ReplayFile::Decode(good, "", back).ok());
  nlohmann::json header = nlohmann::json::parse(R"({"build":"b","scene":"Game","recordedAt":"","result":"","seed":1,
      "random":[1,2],"frames":1000000000000,"finalHash":0,"hashes":[],"prefs":{},"input":{},"platform":{},
      "time":{"gameTime":0,"deltaTime":0,"realTime":0,"realDeltaTime":0,"fixedTime":0,"accumulator":0,
              "timeScale":1,"hold":false,"frameCount":0}})");
  std::string text = header.dump();
  std::string raw;
  // The header's length goes first as four bytes, lowest first, followed by the JSON text.
  for (int i = 0; i < 4; ++i) raw.push_back(static_cast<char>((text.size() >> (8 * i)) & 0xFF));
  raw += text;
  raw.push_back(1);  // a frame with its time
  double dt = 1.0 / 60.0;
  raw.append(reinterpret_cast<const char*>(&dt), 8);
  raw.push_back(static_cast<char>(0x80));  // then a run of 10^12 - 1 frames
  // Writes the count seven bits at a time, lowest first, with the high bit meaning that more
  // follows. The number needs 40 bits: the loop emits five bytes, and the line after it adds the
  // last one, 999999999999 >> 35 = 29, without the high bit.
  for (std::uint64_t n = 999999999999ull; n >= 0x80; n >>= 7) raw.push_back(static_cast<char>((n & 0x7F) | 0x80));
  raw.push_back(static_cast<char>(999999999999ull >> 35));
  // The variable is the buffer's capacity going into compress2 and the real length coming out, so
  // the string must be cut to it before its size and checksum are taken.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 6);
  packed.resize(packedSize);
  std::string file = good.substr(0, 12);
  auto u32 = [&file](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  // Both sizes and the checksum, which covers the compressed bytes, are correct here. Only the
  // claimed number of frames is left as a reason to refuse the file.
  u32(static_cast<std::uint32_t>(raw.size()));
  u32(static_cast<std::uint32_t>(packed.size()));
  u32(static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(packed.data()), static_cast<uInt>(packed.size()))));
  file += packed;
  ReplayReadResult result = ReplayFile::Decode(file, "", back);
  EXPECT_EQ(result.status, ReplayReadStatus::Malformed);
  EXPECT_NE(result.error.find("more than any match"), std::string::npos) << result.error;
}

// Gives each test a folder named after it, so tests don't see each other's replays. SetUp clears
// what an interrupted run left but doesn't create the folder, which leaves that to the library.
class ReplayFolderTest : public ::testing::Test {
 protected:
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("rb-replay-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::remove_all(dir); }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(ReplayFolderTest, KeepsTheLastTwentyAndEveryKeptOne) {
  ReplayLibrary library(dir / "replays");
  Replay r = Sample();
  std::string error;
  std::filesystem::path first = library.Save(r, error);
  ASSERT_FALSE(first.empty()) << error;
  std::filesystem::path kept = library.Keep(first, error);
  ASSERT_FALSE(kept.empty()) << error;
  // The kept replay is the oldest by now. With 26 saves in total, the recent ones are trimmed to
  // kKeepRecent and the kept one stays on top of that, hence the + 1.
  for (int i = 0; i < 25; ++i) ASSERT_FALSE(library.Save(r, error).empty()) << error;
  std::vector<ReplayEntry> all = library.List();
  EXPECT_EQ(all.size(), static_cast<std::size_t>(ReplayLibrary::kKeepRecent) + 1);
  ASSERT_EQ(library.Kept().size(), 1u);
  EXPECT_EQ(library.Kept()[0].path, kept);
  // Nothing half-written is left behind, and what is there reads.
  for (const auto& e : std::filesystem::directory_iterator(dir / "replays"))
    EXPECT_EQ(e.path().extension(), ReplayFile::kExtension) << e.path();
  Replay back;
  EXPECT_TRUE(ReplayFile::Read(kept, r.build, back).ok());
}

// Two games finishing matches at the same moment pick the same name for their replays: each must
// keep its own, whole, and neither may leave a temp file behind.
TEST_F(ReplayFolderTest, TwoGamesSavingAtOnceKeepEveryReplayWhole) {
  // Both threads together save no more than kKeepRecent replays, so trimming has nothing to remove
  // and the exact counts at the end hold.
  constexpr int kEach = ReplayLibrary::kKeepRecent / 2;
  Replay a = Sample();
  Replay b = Sample();
  b.result = "loss";
  b.frames.resize(50);
  // Each thread opens its own library on the shared folder, as two processes would, and collects
  // errors in its own vector, which is read only after the join.
  auto saveAll = [this](const Replay& replay, std::vector<std::string>& errors) {
    ReplayLibrary library(dir / "replays");
    for (int i = 0; i < kEach; ++i) {
      std::string error;
      if (library.Save(replay, error).empty()) errors.push_back(error);
    }
  };
  std::vector<std::string> errorsA, errorsB;
  std::thread first(saveAll, std::cref(a), std::ref(errorsA));
  std::thread second(saveAll, std::cref(b), std::ref(errorsB));
  first.join();
  second.join();
  EXPECT_TRUE(errorsA.empty() && errorsB.empty()) << (errorsA.empty() ? errorsB : errorsA).front();

  int wins = 0, losses = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "replays")) {
    ASSERT_EQ(e.path().extension(), ReplayFile::kExtension) << "left behind: " << e.path();
    Replay back;
    ReplayReadResult read = ReplayFile::Read(e.path(), a.build, back);
    ASSERT_TRUE(read.ok()) << read.error;
    // The result tells which source a file came from, and encoding it again must give exactly that
    // source; a file mixing both saves would differ.
    EXPECT_EQ(ReplayFile::Encode(back), ReplayFile::Encode(back.result == "win" ? a : b)) << e.path();
    (back.result == "win" ? wins : losses)++;
  }
  EXPECT_EQ(wins, kEach);
  EXPECT_EQ(losses, kEach);
}

TEST_F(ReplayFolderTest, TheFoldersItMakesArePrivateWhateverTheUmask) {
  // A umask of 022 would leave ordinary new folders at 0755, so 0700 can only come from the
  // library asking for it. The mask belongs to the whole process and is restored before the first
  // ASSERT, which could leave the test early.
  const mode_t previous = umask(022);
  ReplayLibrary library(dir / "replays");
  std::string error;
  std::filesystem::path saved = library.Save(Sample(), error);
  umask(previous);
  ASSERT_FALSE(saved.empty()) << error;
  for (const std::filesystem::path& folder : {dir, dir / "replays"}) {
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0) << folder;
    // The mode also holds the file type, so only the permission bits are compared.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
}

TEST_F(ReplayFolderTest, AFolderOrAMissingFileIsNoReplay) {
  std::filesystem::create_directories(dir);
  Replay out;
  // On some systems a folder can be opened like a file and fails only when read; it must still be
  // reported as Unreadable rather than as a damaged replay.
  EXPECT_EQ(ReplayFile::Read(dir, "", out).status, ReplayReadStatus::Unreadable);
  ReplayReadResult missing = ReplayFile::Read(dir / "none.rbreplay", "", out);
  EXPECT_EQ(missing.status, ReplayReadStatus::Unreadable);
  EXPECT_NE(missing.error.find("none.rbreplay"), std::string::npos);
}

}  // namespace
}  // namespace rb
