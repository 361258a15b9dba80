// An engine with the platform's services as tests need them: an in-memory store that records its
// writes, advertisements the test answers, input, the device, the time scale and the master volume.
// Scenes are registered from lambdas; Load() builds one and runs its first frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "platform/AudioService.h"
#include "platform/DeviceInfo.h"
#include "platform/PrefsStore.h"
#include "platform/TimeScaleService.h"
#include "support/GamePlatform.h"
#include "support/PlatformFakes.h"

namespace rb::test {

struct MenuFixture : ::testing::Test, GamePlatform {
  std::vector<std::string> events;  // in order; see RecordPrefsEvents

  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    Provide(kPrefs | kAds | kDevice | kTimeScale | kAudio | kInput);
    ads->frame = [this] { return engine.GetTime().FrameCount(); };
    RecordPrefsEvents(*prefs, events);
  }

  void Register(const std::string& name, std::function<void(Scene&)> build) {
    engine.Scenes().Register(name, std::move(build));
  }
  void Load(const std::string& name) {
    ASSERT_TRUE(engine.Scenes().LoadNow(name));
    engine.RunFrame(kFrame);
  }
  Scene& CurrentScene() { return *engine.CurrentScene(); }
  std::string SceneName() const { return engine.CurrentScene() ? engine.CurrentScene()->Name() : ""; }

  // Escape down in one frame, up in the next.
  void TapEscape() {
    ScriptedInput(*input).TapKey(Key::Escape);
    engine.RunFrames(2);
  }
  // Real time runs at the fixed frame time in these engines, whatever the time scale.
  void RunRealSeconds(double seconds) { engine.RunFrames(static_cast<int>(seconds * 60.0 + 0.5)); }
  int Count(const std::string& event) const { return CountEvents(events, event); }
};

}  // namespace rb::test
