/*
 * Checks that the audio service's volume is the engine device's master gain held between 0 and 1,
 * reading each value back from both. A NaN is refused with a message, and muting zeroes the output
 * gain while the volume stays.
 */
#include "platform/AudioService.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"

namespace rb {
namespace {

TEST(AudioServiceTest, VolumeIsTheDevicesMasterGainClamped) {
  Engine engine{EngineConfig{.logToStderr = false}};
  CapturingSink log(engine.GetLog());
  AudioService audio(engine);
  EXPECT_FLOAT_EQ(audio.GetVolume(), 1.0f);
  struct Case {
    float in;
    float out;
  };
  for (Case c : {Case{0.25f, 0.25f}, Case{-1.0f, 0.0f}, Case{3.0f, 1.0f}, Case{0.0f, 0.0f}, Case{1.0f, 1.0f}}) {
    audio.SetVolume(c.in);
    EXPECT_FLOAT_EQ(audio.GetVolume(), c.out) << c.in;
    EXPECT_FLOAT_EQ(AudioDevice::Of(engine).MasterGain(), c.out) << c.in;
  }
  // 0.5 is neither end of the range, so a NaN clamped to 0 or 1 would show.
  audio.SetVolume(0.5f);
  audio.SetVolume(std::nanf(""));
  EXPECT_FLOAT_EQ(audio.GetVolume(), 0.5f);
  EXPECT_EQ(log.Count("master volume refused"), 1);

  // The advertisement's mute is separate: the volume survives it.
  AudioDevice::Of(engine).SetMuted(true);
  EXPECT_FLOAT_EQ(AudioDevice::Of(engine).OutputGain(), 0.0f);
  AudioDevice::Of(engine).SetMuted(false);
  EXPECT_FLOAT_EQ(AudioDevice::Of(engine).OutputGain(), 0.5f);
}

}  // namespace
}  // namespace rb
