/*
 * Plays out advertisement requests on the engine's real clock. A request gets its id and first
 * trace record, then the interstitial cap, the script and the policy are asked in that order; it
 * is either queued with a settled outcome or put on show. Each frame delivers the queue first and
 * then advances the one showing. Both routes end in the same delivery step, which records the
 * outcome and runs the matching handler.
 */
#include "platform/SimulatedAdService.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"

namespace rb {

namespace {

// Ten frames of 0.1 s sum to 0.9999999999999999, so a bare comparison with 1.0 would end one frame
// late.
constexpr double kEndSlack = 1e-9;  // summed frame times land a hair early

const char* TraceType(AdKind kind) { return kind == AdKind::Interstitial ? "ad.interstitial" : "ad.rewarded"; }

}  // namespace

// `out` is left as it was when the text matches no policy.
bool ParseAdPolicy(std::string_view text, AdPolicy& out) {
  if (text == "fill") {
    out = AdPolicy::Fill;
  } else if (text == "fail") {
    out = AdPolicy::Fail;
  } else if (text == "close") {
    out = AdPolicy::Close;
  } else if (text == "instant") {
    out = AdPolicy::Instant;
  } else {
    return false;
  }
  return true;
}

const char* AdPolicyName(AdPolicy policy) {
  switch (policy) {
    case AdPolicy::Fill:
      return "fill";
    case AdPolicy::Fail:
      return "fail";
    case AdPolicy::Close:
      return "close";
    case AdPolicy::Instant:
      return "instant";
  }
  return "fill";
}

SimulatedAdService::SimulatedAdService(Engine& owner, AdPolicy adPolicy) : engine(owner), policy(adPolicy) {}

SimulatedAdService::Request SimulatedAdService::Begin(AdKind kind, std::function<void()> success,
                                                      std::function<void()> failure) {
  Request request{nextId++, kind, std::move(success), std::move(failure)};
  bool scripted = kind == AdKind::Interstitial ? script.interstitial.has_value() : script.rewarded.has_value();
  // The policy field reads "scenario" whenever this kind is scripted, even if the cap then decides
  // the outcome.
  engine.GetTrace().Record(
      TraceType(kind),
      {{"outcome", "requested"}, {"id", request.id}, {"policy", scripted ? "scenario" : AdPolicyName(policy)}});
  return request;
}

void SimulatedAdService::ShowInterstitial() {
  Request request = Begin(AdKind::Interstitial, {}, {});
  double now = engine.GetTime().RealTime();
  // Checked before the script, so a scripted interstitial is capped too. With 90 s and the last
  // one shown at 100 s, a request at 189 s is capped and one at 190 s goes through.
  if (interstitialCooldown > 0.0 && lastInterstitialShown && now - *lastInterstitialShown < interstitialCooldown) {
    Defer(std::move(request), Outcome::Capped, fmt::format("within {} s of the last one shown", interstitialCooldown));
    return;
  }
  if (script.interstitial) {
    Defer(std::move(request),
          *script.interstitial == AdScript::Interstitial::Shown ? Outcome::Shown : Outcome::Unavailable);
    return;
  }
  FollowPolicy(std::move(request), Outcome::Shown);
}

void SimulatedAdService::ShowRewarded(std::function<void()> success, std::function<void()> failure) {
  Request request = Begin(AdKind::Rewarded, std::move(success), std::move(failure));
  if (script.rewarded) {
    Outcome outcome = *script.rewarded == AdScript::Rewarded::Reward   ? Outcome::Reward
                      : *script.rewarded == AdScript::Rewarded::Closed ? Outcome::Closed
                                                                       : Outcome::Unavailable;
    Defer(std::move(request), outcome);
    return;
  }
  FollowPolicy(std::move(request), Outcome::Reward);
}

// The close policy starts an advertisement just as fill does; the two part ways only in
// BeginFrame.
void SimulatedAdService::FollowPolicy(Request request, Outcome watched) {
  switch (policy) {
    case AdPolicy::Fail:
      Defer(std::move(request), Outcome::Unavailable);
      return;
    case AdPolicy::Instant:
      Defer(std::move(request), watched);
      return;
    case AdPolicy::Fill:
    case AdPolicy::Close:
      Start(std::move(request));
      return;
  }
}

void SimulatedAdService::Start(Request request) {
  if (showing) {
    // One advertisement at a time, as on a phone: a second request is simply not filled.
    Defer(std::move(request), Outcome::Unavailable, "another advertisement is showing");
    return;
  }
  Time& time = engine.GetTime();
  // The cooldown runs from the start of the show, so the interstitial's own seconds count towards
  // it. A request turned away above does not restart it.
  if (request.kind == AdKind::Interstitial) lastInterstitialShown = time.RealTime();
  AudioDevice& audio = AudioDevice::Of(engine);
  // The hold and mute are read before the two calls below change them; read afterwards, they would
  // make Finish restore the advertisement's own hold and silence.
  showing = Showing{std::move(request), 0.0, time.FrameCount(), time.Held(), audio.Muted()};
  time.SetHold(true);
  audio.SetMuted(true);
}

void SimulatedAdService::Defer(Request request, Outcome outcome, std::string reason) {
  // The cap counts from the moment one was let through, so a second request in the same frame is capped.
  if (request.kind == AdKind::Interstitial && outcome == Outcome::Shown)
    lastInterstitialShown = engine.GetTime().RealTime();
  pending.push_back({std::move(request), outcome, std::move(reason)});
}

double SimulatedAdService::Length(AdKind kind) {
  return kind == AdKind::Interstitial ? kInterstitialSeconds : kRewardedSeconds;
}

AdKind SimulatedAdService::Kind() const { return showing ? showing->request.kind : AdKind::Interstitial; }

double SimulatedAdService::SecondsLeft() const {
  return showing ? std::max(0.0, Length(showing->request.kind) - showing->elapsed) : 0.0;
}

bool SimulatedAdService::CanClose() const {
  if (!showing) return false;
  return showing->request.kind == AdKind::Rewarded || showing->elapsed + kEndSlack >= kInterstitialSkippableAfter;
}

// An interstitial closed early still counts as shown, while a rewarded one takes its failure
// handler, which runs before this returns.
bool SimulatedAdService::Close() {
  if (!CanClose()) return false;
  Finish(showing->request.kind == AdKind::Interstitial ? Outcome::Shown : Outcome::Closed, true);
  return true;
}

// Needs an advertisement showing, as it is moved out unchecked.
void SimulatedAdService::Finish(Outcome outcome, bool skipped) {
  Showing done = std::move(*showing);
  // Emptied before delivery, so a handler that asks for another advertisement can start it at once
  // instead of being told one is showing.
  showing.reset();
  // Give the game its clock and sound back before any handler runs, so a reward sees a running game.
  engine.GetTime().SetHold(done.heldBefore);
  AudioDevice::Of(engine).SetMuted(done.mutedBefore);
  Deliver({std::move(done.request), outcome, {}}, skipped);
}

void SimulatedAdService::Deliver(Resolution resolution, bool skipped) {
  // Indexed by Outcome's value, so the names must keep the enum's order.
  static constexpr const char* kNames[] = {"shown", "unavailable", "reward", "closed", "capped"};
  // Counted before the handler runs, so a failure handler already sees the new total.
  if (resolution.request.kind == AdKind::Rewarded && resolution.outcome != Outcome::Reward) ++rewardedMisses;
  nlohmann::json fields{{"outcome", kNames[static_cast<int>(resolution.outcome)]}, {"id", resolution.request.id}};
  if (skipped) fields["skipped"] = true;
  if (!resolution.reason.empty()) fields["reason"] = resolution.reason;
  engine.GetTrace().Record(TraceType(resolution.request.kind), std::move(fields));
  // Each handler is moved out before it runs, so it can run only once even if it asks for another
  // advertisement.
  std::function<void()> handler = resolution.outcome == Outcome::Reward ? std::move(resolution.request.success)
                                  : resolution.request.kind == AdKind::Interstitial
                                      ? std::function<void()>()
                                      : std::move(resolution.request.failure);
  if (handler) handler();
}

void SimulatedAdService::BeginFrame(Engine&) {
  // Only what was waiting when the frame began: a handler's own new request waits for the next one.
  std::vector<Resolution> due = std::move(pending);
  // Must come before the loop: clearing afterwards would drop the requests that handlers queue
  // while it runs.
  pending.clear();
  for (Resolution& r : due) Deliver(std::move(r), false);

  if (!showing) return;
  const Time& time = engine.GetTime();
  // The frame the advertisement started in was not held yet; its time does not count.
  if (time.FrameCount() <= showing->startFrame) return;
  // Real time is used because game time stands still under the hold.
  showing->elapsed += time.RealDeltaTime();
  AdKind kind = showing->request.kind;
  // The policy is read afresh each frame, so changing it also affects an advertisement already
  // showing.
  if (policy == AdPolicy::Close) {
    // An interstitial is given up after 2 s, a rewarded one after 1 s: with frames of 0.25 s, that
    // is the fourth counted frame.
    double giveUp = kind == AdKind::Interstitial ? kInterstitialSkippableAfter : kCloseAfterSeconds;
    if (showing->elapsed + kEndSlack >= giveUp) {
      Finish(kind == AdKind::Interstitial ? Outcome::Shown : Outcome::Closed, true);
      // Finish has emptied `showing`, or a handler has put a new advertisement in it, so the check
      // below must not run.
      return;
    }
  }
  // Watched to the end, a rewarded one pays out here; with frames of 0.5 s, its 5 s are up on the
  // tenth counted frame.
  if (showing->elapsed + kEndSlack >= Length(kind))
    Finish(kind == AdKind::Interstitial ? Outcome::Shown : Outcome::Reward, false);
}

}  // namespace rb
