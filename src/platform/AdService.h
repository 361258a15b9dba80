// AdService: the advertisements the game asks for. Requests never wait: an interstitial may or may
// not be shown, and a rewarded one's success handler runs later, on the main thread, at most once,
// and only when the reward was earned.
#pragma once

#include <functional>

namespace rb {

class AdService {
 public:
  virtual ~AdService();

  // Returns at once; whether the advertisement is shown is the platform's affair.
  virtual void ShowInterstitial() = 0;
  // `success` runs once after the player earned the reward. `failure` (optional) runs instead when the
  // advertisement was unavailable or closed without the reward. Neither runs inside this call.
  virtual void ShowRewarded(std::function<void()> success, std::function<void()> failure = {}) = 0;
};

}  // namespace rb
