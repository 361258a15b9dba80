// A shop scene built in code: an in-memory store that records what was written and saved, scripted
// advertisements, and the sounds that played.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "support/GamePlatform.h"
#include "support/PlatformFakes.h"

namespace rb::test {

struct ShopFixture : ::testing::Test, GamePlatform {
  std::vector<std::string> events;  // in order; see RecordPrefsEvents

  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    Provide(kPrefs | kAds);
    RecordPrefsEvents(*prefs, events);
  }

  int Saves() const { return CountEvents(events, "save"); }

  // The clips that started playing since the last call.
  std::vector<std::string> Sounds() {
    std::vector<std::string> out;
    for (const auto& v : AudioDevice::Of(engine).Voices())
      if (v.id > lastVoice) out.push_back(v.clip);
    for (const auto& v : AudioDevice::Of(engine).Voices()) lastVoice = std::max(lastVoice, v.id);
    return out;
  }

  static void Click(Button* button) {
    ASSERT_NE(button, nullptr);
    button->OnClick().Invoke();
  }

 private:
  VoiceId lastVoice = 0;
};

}  // namespace rb::test
