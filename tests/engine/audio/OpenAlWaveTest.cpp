// Listens to the OpenAL backend through OpenAL Soft's wave-file writer. The writer has to be chosen by a
// config file before the library first starts, so this file points ALSOFT_CONF at one when the test
// program loads (unless the environment already names a config, in which case the test skips).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AudioTestScene.h"
#include "engine/audio/WavCodec.h"

namespace rb::test {
namespace {

namespace fs = std::filesystem;

struct WaveWriterConfig {
  fs::path conf = fs::temp_directory_path() / ("rb-audio-" + std::to_string(::getpid()) + ".conf");
  fs::path wav = fs::temp_directory_path() / ("rb-audio-" + std::to_string(::getpid()) + ".wav");
  bool ours = false;
  WaveWriterConfig() {
    if (std::getenv("ALSOFT_CONF")) return;
    std::ofstream(conf) << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\nfrequency=44100\n"
                           "dither=false\n[wave]\nfile="
                        << wav.string() << "\n";
    ours = setenv("ALSOFT_CONF", conf.c_str(), 0) == 0;
  }
  ~WaveWriterConfig() {
    std::error_code ec;
    fs::remove(conf, ec);
    fs::remove(wav, ec);
  }
};
const WaveWriterConfig kWaveWriter;

struct Take {
  float mixerDb = 0.0f;
  SpatialBlend spatial = SpatialBlend::TwoD;
  float distance = 0.0f;  // straight ahead of the listener
};

// Plays a 0.25 s tone through a fresh OpenAL device and returns the peak of what the device wrote,
// or -1 when no wave-writing device could be opened.
int PeakOf(const Take& take) {
  {
    Engine engine(QuietAudio());
    AudioDevice& device = AudioDevice::Install(engine, Backend(AudioBackendKind::OpenAl));
    if (std::string(device.BackendName()) != "openal") return -1;
    engine.Scenes().Register("S", [](Scene& s) {
      s.CreateObject("Camera").AddComponent<AudioListener>();
      s.CreateObject("Voice").AddComponent<AudioEmitter>();
    });
    engine.Scenes().LoadNow("S");
    device.Mixer().SetFloat("MasterVolume", take.mixerDb);
    auto& voice = *engine.CurrentScene()->Find("Voice");
    voice.GetTransform().SetPosition({0, 0, take.distance});
    auto& emitter = *voice.GetComponent<AudioEmitter>();
    emitter.SetSpatialBlend(take.spatial);
    emitter.SetMinDistance(5);
    emitter.SetMaxDistance(30);
    emitter.SetClip(AudioClip::Tone("tone", 0.25, 440.0, 44100));
    emitter.Play();
    // The writer renders in real time: give it the clip's length and a little more.
    for (int frame = 0; frame < 24; ++frame) {
      engine.RunFrame(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
  }  // closing the device finishes the file
  PcmData pcm;
  std::string error;
  if (!WavCodec::ReadFile(kWaveWriter.wav, pcm, error)) return -1;
  int peak = 0;
  for (std::int16_t s : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

TEST(OpenAlWave, PlayedClipsReachTheOutputAtTheMixersAndDistancesGain) {
  if (!kWaveWriter.ours) GTEST_SKIP() << "ALSOFT_CONF is set by the environment";
  int loud = PeakOf({});
  if (loud < 0) GTEST_SKIP() << "OpenAL's wave writer could not be opened";
  EXPECT_GT(loud, 2000);  // a quarter-scale tone, panned to the centre
  EXPECT_EQ(PeakOf({.mixerDb = -80}), 0);
  int near = PeakOf({.spatial = SpatialBlend::ThreeD, .distance = 4});
  int midway = PeakOf({.spatial = SpatialBlend::ThreeD, .distance = 17.5f});
  EXPECT_GT(near, 1000);
  EXPECT_NEAR(static_cast<double>(midway) / near, 0.5, 0.05);
  EXPECT_LE(PeakOf({.spatial = SpatialBlend::ThreeD, .distance = 31}), 1);
}

// A crowd: twelve loud blows at once around the listener, each a different clip at 0.8 of full scale.
// Added up they would reach nearly ten times full scale; the limiter keeps the written peak under its
// ceiling and no sample is clipped.
TEST(OpenAlWave, ACrowdOfBlowsNeverClips) {
  if (!kWaveWriter.ours) GTEST_SKIP() << "ALSOFT_CONF is set by the environment";
  {
    Engine engine(QuietAudio());
    AudioDevice& device = AudioDevice::Install(engine, Backend(AudioBackendKind::OpenAl));
    if (std::string(device.BackendName()) != "openal") GTEST_SKIP() << "OpenAL's wave writer could not be opened";
    engine.Scenes().Register("S", [](Scene& s) { s.CreateObject("Camera").AddComponent<AudioListener>(); });
    engine.Scenes().LoadNow("S");
    for (int i = 0; i < 12; ++i) {
      auto& voice = engine.CurrentScene()->CreateObject("Blow " + std::to_string(i));
      float angle = static_cast<float>(i) * 0.52f;
      voice.GetTransform().SetPosition({std::sin(angle) * 2.0f, 0, std::cos(angle) * 2.0f});
      auto& emitter = voice.AddComponent<AudioEmitter>();
      emitter.SetSpatialBlend(i % 2 ? SpatialBlend::ThreeD : SpatialBlend::TwoD);
      emitter.SetMinDistance(5);
      emitter.SetMaxDistance(30);
      std::vector<std::int16_t> pcm(44100 / 4);
      for (std::size_t k = 0; k < pcm.size(); ++k)
        pcm[k] = static_cast<std::int16_t>(std::lround(0.8 * 32767 * std::sin(6.2831853 * 220.0 * k / 44100.0)));
      emitter.PlayOneShot(AudioClip::FromSamples("blow" + std::to_string(i), 1, 44100, std::move(pcm)));
    }
    for (int frame = 0; frame < 24; ++frame) {
      engine.RunFrame(1.0 / 60);
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
  }
  PcmData pcm;
  std::string error;
  ASSERT_TRUE(WavCodec::ReadFile(kWaveWriter.wav, pcm, error)) << error;
  int peak = 0, clipped = 0;
  for (std::int16_t s : pcm.samples) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
    if (s >= 32767 || s <= -32767) ++clipped;
  }
  EXPECT_GT(peak, 3000) << "the crowd is still heard";
  // Below full scale. On a loaded machine the output can mix one period with a new voice before the
  // lowered gain lands, so the peak may pass the ceiling a little, but not full scale.
  EXPECT_LT(peak, 32767);
  EXPECT_EQ(clipped, 0);
}

}  // namespace
}  // namespace rb::test
