#include <gtest/gtest.h>

#include "AudioTestScene.h"

namespace rb::test {
namespace {

TEST(AudioDeviceSetup, AnEngineWithoutADeviceGetsANullOneOnFirstUse) {
  Engine engine(QuietAudio());
  EXPECT_EQ(AudioDevice::Find(engine), nullptr);
  AudioDevice& device = AudioDevice::Of(engine);
  EXPECT_EQ(&AudioDevice::Of(engine), &device);
  EXPECT_STREQ(device.BackendName(), "null");
}

using Fallback = AudioScene;

TEST_F(Fallback, NoSoundDeviceMeansOneWarningAndTheGamePlaysOnWithTheSameTiming) {
  emitter().SetClip(half);
  emitter().Play();  // an implicit null device, then an install that cannot open its device
  engine.RunFrames(10);
  CapturingSink capture(engine.GetLog());
  AudioDevice& installed = AudioDevice::Install(engine, Backend(AudioBackendKind::OpenAl, "no such sound card"));
  EXPECT_EQ(&installed, &device());  // the same device: the voice sounding carries on
  EXPECT_STREQ(installed.BackendName(), "null");
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_EQ(capture.Lines()[0].level, LogLevel::Warning);
  EXPECT_TRUE(capture.Contains("no such sound card"));
  EXPECT_TRUE(capture.Contains("plays on without sound"));
  engine.RunFrames(19);
  EXPECT_TRUE(emitter().IsPlaying());
  engine.RunFrames(1);
  EXPECT_FALSE(emitter().IsPlaying());
  emitter().Play();
  engine.RunFrames(30);
  EXPECT_EQ(capture.Lines().size(), 1u);  // no more complaints while playing
}

}  // namespace
}  // namespace rb::test

namespace rb::test {
namespace {

// A clip at `level` of full scale, so the limiter's sums are easy to follow.
ClipRef Loud(const std::string& name, float level, double seconds = 0.5) {
  std::vector<std::int16_t> pcm(static_cast<std::size_t>(seconds * 22050));
  for (std::size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<std::int16_t>((i % 2 ? 1 : -1) * static_cast<int>(level * 32767));
  return AudioClip::FromSamples(name, 1, 22050, std::move(pcm));
}

using Mix = AudioScene;

TEST_F(Mix, TheVolumeGroupsReachEveryVoiceOfTheirGroup) {
  device().Mixer().SetGroupVolume(AudioGroup::Master, 0.5f);
  device().Mixer().SetGroupVolume(AudioGroup::Music, 0.6f);
  device().Mixer().SetGroupVolume(AudioGroup::Effects, 0.2f);
  auto& music = scene().CreateObject("Music").AddComponent<AudioEmitter>();
  music.SetGroup(AudioGroup::Music);
  music.SetClip(half);
  music.Play();
  emitter().PlayOneShot(second);
  engine.RunFrame(1.0 / 60);
  for (const auto& v : device().Voices()) {
    float expected = v.clip == "half" ? 0.5f * 0.6f : 0.5f * 0.2f;
    EXPECT_NEAR(v.audibleGain, expected, 1e-5f) << v.clip;
  }
  device().Mixer().SetGroupVolume(AudioGroup::Music, 2.0f);
  EXPECT_EQ(device().Mixer().GroupVolume(AudioGroup::Music), 1.0f);
  device().Mixer().SetGroupVolume(AudioGroup::Effects, std::nanf(""));
  EXPECT_EQ(device().Mixer().GroupVolume(AudioGroup::Effects), 0.0f);
}

TEST_F(Mix, NoMoreThanFourCopiesOfOneClipSoundAtOnceAndTheOldestGivesWay) {
  ClipRef hit = Loud("hit", 0.1f);
  for (int i = 0; i < 7; ++i) {
    emitter().PlayOneShot(hit);
    engine.RunFrame(1.0 / 60);
  }
  emitter().PlayOneShot(half);  // another clip is not counted against it
  auto voices = device().Voices();
  EXPECT_EQ(std::count_if(voices.begin(), voices.end(), [](const auto& v) { return v.clip == "hit"; }), 4);
  EXPECT_EQ(voices.size(), 5u);
  // The newest copies stay: the oldest surviving one started three frames before the last.
  double oldest = 0.0;
  for (const auto& v : voices)
    if (v.clip == "hit") oldest = std::max(oldest, v.elapsed);
  EXPECT_NEAR(oldest, 4.0 / 60, 1e-6);
}

TEST_F(Mix, TheLimiterKeepsTheLoudestSumUnderTheCeilingAndLetsGoAfterwards) {
  EXPECT_EQ(device().LimiterGain(), 1.0f);
  emitter().PlayOneShot(Loud("a", 0.5f, 0.3));
  EXPECT_EQ(device().LimiterGain(), 1.0f) << "one voice at half scale needs nothing";
  for (const char* name : {"b", "c", "d"}) emitter().PlayOneShot(Loud(name, 0.5f, 0.3));
  // Four voices at 0.5 could add up to 2.0; turned down at once, before the last one is heard.
  EXPECT_NEAR(device().LimiterGain(), AudioDevice::kCeiling / 2.0f, 1e-4f);
  float sum = 0.0f;
  for (const auto& v : device().Voices()) sum += v.audibleGain * 0.5f;
  EXPECT_LE(sum, AudioDevice::kCeiling + 1e-4f);
  // The voices end after 0.3 s; the limiter recovers over its release, not in one jump.
  for (int i = 0; i < 21; ++i) engine.RunFrame(1.0 / 60);
  float early = device().LimiterGain();
  EXPECT_LT(early, 1.0f);
  for (int i = 0; i < 120; ++i) engine.RunFrame(1.0 / 60);
  EXPECT_GT(device().LimiterGain(), 0.99f);
  EXPECT_GT(device().LimiterGain(), early);
}

}  // namespace
}  // namespace rb::test
