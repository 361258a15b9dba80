// A shop scene built in code: an in-memory store that records what was written and saved, scripted
// advertisements, and the sounds that played.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/Engine.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "platform/AdService.h"
#include "platform/PrefsStore.h"

namespace rb::test {

// Advertisements on demand: the test pays or drops each rewarded request.
class ScriptedAds : public AdService {
 public:
  void ShowInterstitial() override { ++interstitials; }
  void ShowRewarded(std::function<void()> success, std::function<void()> failure = {}) override {
    successes.push_back(std::move(success));
    failures.push_back(std::move(failure));
  }
  int Requests() const { return static_cast<int>(successes.size()); }
  void Reward(std::size_t i) {
    auto f = std::move(successes.at(i));
    if (f) f();
  }
  void Fail(std::size_t i) {
    auto f = std::move(failures.at(i));
    if (f) f();
  }
  int interstitials = 0;
  std::vector<std::function<void()>> successes;
  std::vector<std::function<void()>> failures;
};

struct ShopFixture : ::testing::Test {
  Engine engine{[] {
    EngineConfig c;
    c.logToStderr = false;
    return c;
  }()};
  CapturingSink log{engine.GetLog()};
  std::shared_ptr<PrefsStore> prefs = std::make_shared<PrefsStore>(engine.GetLog());
  std::shared_ptr<ScriptedAds> ads = std::make_shared<ScriptedAds>();
  std::vector<std::string> events;  // "set key=value" (or "same ..."), "save", in order

  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    engine.GetServices().Provide<PrefsStore>(prefs);
    engine.GetServices().Provide<AdService>(ads);
    prefs->SetObserver([this](const PrefsEvent& e) {
      if (e.kind == PrefsEvent::Kind::Save) events.push_back("save");
      // An equal value reaches nothing: it shows as "same".
      if (e.kind == PrefsEvent::Kind::Set)
        events.push_back((e.written ? "set " : "same ") + e.key + "=" + PrefsValueToJson(e.value).dump());
    });
  }

  int Saves() const { return static_cast<int>(std::count(events.begin(), events.end(), "save")); }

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
