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
  AudioDevice& installed =
      AudioDevice::Install(engine, Backend(AudioBackendKind::OpenAl, "no such sound card"));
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
