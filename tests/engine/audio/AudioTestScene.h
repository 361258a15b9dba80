// A loaded scene with a listener at the origin and an emitter, for the audio tests.
#pragma once

#include <gtest/gtest.h>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace rb::test {

inline EngineConfig QuietAudio() {
  EngineConfig c;
  c.logToStderr = false;
  return c;
}

// Builds a device configuration; tests pass a small maxVoices to reach the voice limit with few
// sounds.
inline AudioDeviceConfig Backend(AudioBackendKind kind, std::string deviceName = "", int maxVoices = 64) {
  AudioDeviceConfig c;
  c.backend = kind;
  c.deviceName = std::move(deviceName);
  c.maxVoices = maxVoices;
  return c;
}

// The engine is a member, so each test has its own. Voice is a child of Fighter, which lets tests
// act on the emitter through its parent.
struct AudioScene : ::testing::Test {
  Engine engine{QuietAudio()};
  ClipRef half = AudioClip::Tone("half", 0.5);  // 11025 frames at 22050 Hz: exactly 0.5 s
  ClipRef second = AudioClip::Tone("second", 1.0);

  void SetUp() override {
    // Sounds() reads these records back, so they must be kept from before the first play.
    engine.GetTrace().KeepInMemory(true);
    engine.Scenes().Register("S", [](Scene& s) {
      s.CreateObject("Camera").AddComponent<AudioListener>();
      auto& fighter = s.CreateObject("Fighter");
      s.CreateObject("Voice", &fighter).AddComponent<AudioEmitter>();
    });
    engine.Scenes().LoadNow("S");
    engine.RunFrame(1.0 / 60);
  }
  Scene& scene() { return *engine.CurrentScene(); }
  // Looked up afresh on each call, and also used while Fighter is inactive.
  AudioEmitter& emitter() { return *scene().FindAny("Voice")->GetComponent<AudioEmitter>(); }
  AudioDevice& device() { return AudioDevice::Of(engine); }
  // Copies the "sound" records, in the order they were traced.
  std::vector<nlohmann::json> Sounds() {
    std::vector<nlohmann::json> out;
    for (const auto& r : engine.GetTrace().Records())
      if (r["type"] == "sound") out.push_back(r);
    return out;
  }
};

}  // namespace rb::test
