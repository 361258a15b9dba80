// Stand-ins for the platform that tests of the menus and shops share: advertisements the test answers
// itself, and a record of what the prefs store wrote and saved.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/AdService.h"
#include "platform/PrefsStore.h"

namespace rb::test {

// Advertisements on demand: the test pays or drops each rewarded request.
class ScriptedAds : public AdService {
 public:
  void ShowInterstitial() override {
    ++interstitials;
    interstitialFrames.push_back(frame ? frame() : 0);
  }
  void ShowRewarded(std::function<void()> success, std::function<void()> failure = {}) override {
    successes.push_back(std::move(success));
    failures.push_back(std::move(failure));
  }
  int Requests() const { return static_cast<int>(successes.size()); }
  void Reward(std::size_t i) {
    auto f = std::move(successes.at(i));
    if (f) f();
  }
  // The latest request: paid, as the platform does once the advertisement was watched, or closed
  // early, so that nothing ever calls back.
  void Reward() {
    if (!successes.empty()) Reward(successes.size() - 1);
  }
  void CloseLatest() {
    if (!successes.empty()) successes.back() = nullptr;
  }
  void Fail(std::size_t i) {
    auto f = std::move(failures.at(i));
    if (f) f();
  }
  int interstitials = 0;
  std::vector<std::int64_t> interstitialFrames;  // the frame of each, when `frame` is set
  std::function<std::int64_t()> frame;
  std::vector<std::function<void()>> successes;
  std::vector<std::function<void()>> failures;
};

// Records the store's events in order: "set key=value" ("same ..." when the value was already there),
// "save" and "deleteAll".
inline void RecordPrefsEvents(PrefsStore& prefs, std::vector<std::string>& events) {
  prefs.SetObserver([&events](const PrefsEvent& e) {
    switch (e.kind) {
      case PrefsEvent::Kind::Save:
        events.push_back("save");
        break;
      case PrefsEvent::Kind::DeleteAll:
        events.push_back("deleteAll");
        break;
      case PrefsEvent::Kind::Set:
        events.push_back((e.written ? "set " : "same ") + e.key + "=" + PrefsValueToJson(e.value).dump());
        break;
    }
  });
}

inline int CountEvents(const std::vector<std::string>& events, const std::string& event) {
  return static_cast<int>(std::count(events.begin(), events.end(), event));
}

}  // namespace rb::test
