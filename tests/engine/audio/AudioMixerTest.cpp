/*
 * Checks how decibels become gain and how that gain joins the device's own. The first tests use a
 * bare mixer; the last plays a clip through the scene fixture and reads the result at the device
 * and at the voice.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "AudioTestScene.h"
#include "engine/audio/AudioMixer.h"

namespace rb::test {
namespace {

TEST(AudioMixer, MasterVolumeInDecibelsMapsToGain) {
  struct Case {
    float db, gain;
  };
  // Gain is 10^(dB / 20), so -20 gives 0.1. At -80 and below it is zero, while -79.9 is still just
  // above.
  for (Case c : {Case{0, 1}, Case{-6, 0.501187f}, Case{-20, 0.1f}, Case{6, 1.995262f}, Case{-79.9f, 0.000101f},
                 Case{-80, 0}, Case{-120, 0}}) {
    SCOPED_TRACE(c.db);
    AudioMixer mixer;
    ASSERT_TRUE(mixer.SetFloat("MasterVolume", c.db));
    EXPECT_NEAR(mixer.MasterGain(), c.gain, 1e-5);
  }
}

TEST(AudioMixer, ParametersAreReachedByNameClampedAndRefuseNonsense) {
  AudioMixer mixer;
  // Starts away from 0, so the reading below proves that GetFloat wrote it.
  float db = 1.0f;
  ASSERT_TRUE(mixer.GetFloat("MasterVolume", db));
  EXPECT_EQ(db, 0.0f);  // starts at full volume
  EXPECT_TRUE(mixer.SetFloat("MasterVolume", -200));
  mixer.GetFloat("MasterVolume", db);
  EXPECT_EQ(db, -80.0f);
  EXPECT_FALSE(mixer.SetFloat("MusicVolume", -10));
  EXPECT_FALSE(mixer.GetFloat("MusicVolume", db));
  // A refused NaN leaves the earlier -80 in place.
  EXPECT_FALSE(mixer.SetFloat("MasterVolume", std::nanf("")));
  mixer.GetFloat("MasterVolume", db);
  EXPECT_EQ(db, -80.0f);
  EXPECT_EQ(AudioMixer::GainToDecibels(0.0f), -80.0f);
  EXPECT_NEAR(AudioMixer::GainToDecibels(0.5f), -6.0206f, 1e-3);
}

using OutputGain = AudioScene;

TEST_F(OutputGain, AllGameOutputIsMasterGainTimesTheMixerAndMutingSilencesIt) {
  emitter().SetClip(second);
  emitter().Play();
  device().SetMasterGain(0.5f);
  // Halves the gain again: 0.5 * 0.5 = 0.25.
  device().Mixer().SetFloat("MasterVolume", -6.0206f);
  EXPECT_NEAR(device().OutputGain(), 0.25f, 1e-4);
  EXPECT_NEAR(device().Voices()[0].audibleGain, 0.25f, 1e-4);
  device().SetMuted(true);
  EXPECT_EQ(device().Voices()[0].audibleGain, 0.0f);
  EXPECT_TRUE(emitter().IsPlaying());  // muted, not stopped
  device().SetMuted(false);
  device().Mixer().SetFloat("MasterVolume", -80);
  EXPECT_EQ(device().OutputGain(), 0.0f);
  device().Mixer().SetFloat("MasterVolume", 0);
  // Master gain is clamped to the range 0 to 1.
  device().SetMasterGain(3.0f);
  EXPECT_EQ(device().MasterGain(), 1.0f);
  device().SetMasterGain(-1.0f);
  EXPECT_EQ(device().MasterGain(), 0.0f);
}

}  // namespace
}  // namespace rb::test
