// SimulatedAdService: the desktop stand-in for an advertising network. A shown advertisement holds the
// game (game time at 0 through the clock's hold, game audio muted) for its length of real time, then
// restores both; the engine's time scale itself is never touched, so a pause set before or during the
// advertisement is still there afterwards.
//
// Its panel (countdown, close button) is drawn by the menus from Active(), Kind(), SecondsLeft() and
// CanClose(); the panel's button calls Close().
//
// Outcomes are delivered on the main thread, never inside the request: a shown advertisement ends in
// the BeginFrame of the frame where its real time runs out; one that resolves at once (policy "instant"
// or "fail", a scenario's script, a request while another is showing) resolves at the next BeginFrame.
// The trace gets one "ad.interstitial" / "ad.rewarded" record per request ("outcome": "requested") and
// one per outcome ("shown", "unavailable", "capped"; "reward", "closed", "unavailable"), tied by "id".
//
// Like a real network it caps how often interstitials show: a request within InterstitialCooldown()
// seconds of real time after the last one shown is not shown ("capped"). 0 turns the cap off.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/EngineModule.h"
#include "platform/AdService.h"

namespace rb {

class Engine;

enum class AdKind { Interstitial, Rewarded };

enum class AdPolicy {
  Fill,     // advertisements are shown for their full length
  Fail,     // none is available
  Close,    // shown, then closed early by the viewer: a rewarded one pays nothing
  Instant,  // resolved at once as if watched, without holding the game
};
// "fill", "fail", "close", "instant"; false for anything else.
bool ParseAdPolicy(std::string_view text, AdPolicy& out);
const char* AdPolicyName(AdPolicy policy);

// A scenario's script: each kind that is set resolves within a frame with that outcome and no hold.
struct AdScript {
  enum class Interstitial { Shown, Unavailable };
  enum class Rewarded { Reward, Closed, Unavailable };
  std::optional<Interstitial> interstitial;
  std::optional<Rewarded> rewarded;
};

class SimulatedAdService : public AdService, public EngineModule {
 public:
  static constexpr double kInterstitialSeconds = 5.0;
  static constexpr double kInterstitialSkippableAfter = 2.0;
  static constexpr double kRewardedSeconds = 5.0;    // the countdown to the reward
  static constexpr double kCloseAfterSeconds = 1.0;  // policy "close": when the viewer gives up
  static constexpr double kDefaultInterstitialCooldown = 90.0;

  SimulatedAdService(Engine& engine, AdPolicy policy);

  void ShowInterstitial() override;
  void ShowRewarded(std::function<void()> success, std::function<void()> failure = {}) override;

  AdPolicy Policy() const { return policy; }
  void SetPolicy(AdPolicy value) { policy = value; }
  double InterstitialCooldown() const { return interstitialCooldown; }
  void SetInterstitialCooldown(double seconds) { interstitialCooldown = seconds > 0.0 ? seconds : 0.0; }
  // The real time the last interstitial was let through (none yet: empty). A replay carries it, as the
  // cap decides whether a match's interstitial holds the game.
  std::optional<double> LastInterstitialShown() const { return lastInterstitialShown; }
  void SetLastInterstitialShown(std::optional<double> realTime) { lastInterstitialShown = realTime; }
  // Rewarded requests that ended without the reward (unavailable or closed early), for the notice
  // that tells the player so.
  int RewardedMisses() const { return rewardedMisses; }
  const AdScript& Script() const { return script; }
  void SetScript(AdScript value) { script = value; }

  // --- The panel ---------------------------------------------------------------------------------
  bool Active() const { return showing.has_value(); }
  AdKind Kind() const;         // the showing advertisement's kind (Interstitial when none)
  double SecondsLeft() const;  // of real time; 0 when none shows
  bool CanClose() const;       // an interstitial after a moment; a rewarded one at any time
  // The close button: ends the advertisement (a rewarded one without its reward). False when nothing
  // shows or it cannot be closed yet.
  bool Close();

  // Outcomes waiting for the next frame.
  int PendingCount() const { return static_cast<int>(pending.size()); }

  // Runs the showing advertisement's real-time clock and delivers due outcomes.
  void BeginFrame(Engine& engine) override;

 private:
  enum class Outcome { Shown, Unavailable, Reward, Closed, Capped };
  struct Request {
    int id = 0;
    AdKind kind = AdKind::Interstitial;
    std::function<void()> success;
    std::function<void()> failure;
  };
  struct Showing {
    Request request;
    double elapsed = 0.0;
    std::int64_t startFrame = 0;
    bool heldBefore = false;  // the clock's hold and the audio's mute as they were, to restore
    bool mutedBefore = false;
  };
  struct Resolution {
    Request request;
    Outcome outcome = Outcome::Shown;
    std::string reason;
  };

  Request Begin(AdKind kind, std::function<void()> success, std::function<void()> failure);
  // Without a scenario's script: `watched` is what a request comes to under the instant policy.
  void FollowPolicy(Request request, Outcome watched);
  void Start(Request request);
  void Finish(Outcome outcome, bool skipped);
  void Deliver(Resolution resolution, bool skipped);
  void Defer(Request request, Outcome outcome, std::string reason = {});
  static double Length(AdKind kind);

  Engine& engine;
  AdPolicy policy;
  AdScript script;
  std::optional<Showing> showing;
  std::vector<Resolution> pending;
  int nextId = 1;
  double interstitialCooldown = kDefaultInterstitialCooldown;
  std::optional<double> lastInterstitialShown;  // real time it was let through
  int rewardedMisses = 0;
};

}  // namespace rb
