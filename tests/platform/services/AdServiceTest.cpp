/*
 * Drives the simulated advertisement service through an engine stepped frame by frame and checks
 * what a request does to the game. A showing advertisement holds game time and mutes the sound,
 * and ending it restores both. Requests never call their handlers directly; the outcome comes in a
 * later frame, or at once on closing a showing one. Two counters record the handlers that ran, and
 * the in-memory trace records each request and outcome, so tests can compare both views. Policies,
 * scripts and the interstitial cooldown decide how a request ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"
#include "platform/SimulatedAdService.h"
#include "platform/TimeScaleService.h"

namespace rb {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct AdFixture : ::testing::Test {
  Engine engine{EngineConfig{.logToStderr = false}};
  // The service is shared: the engine steps it as a module while the tests call it directly.
  std::shared_ptr<SimulatedAdService> ads = std::make_shared<SimulatedAdService>(engine, AdPolicy::Fill);
  int successes = 0;
  int failures = 0;

  void SetUp() override {
    // The helpers below read the records back, so the trace has to be kept from the start.
    engine.GetTrace().KeepInMemory(true);
    engine.AddModule<SimulatedAdService>(ads);
  }

  void Rewarded() {
    ads->ShowRewarded([this] { ++successes; }, [this] { ++failures; });
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(kFrame);
  }
  // Adding 0.5 rounds to whole frames, so 0.5 s is 30 frames even if the product falls a hair
  // short.
  void RealSeconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
  bool Muted() { return AudioDevice::Of(engine).Muted(); }

  // The outcomes the trace holds for `type`, requests left out.
  std::vector<std::string> Outcomes(const std::string& type) {
    std::vector<std::string> out;
    for (const auto& r : engine.GetTrace().Records()) {
      if (r["type"] == type && r["outcome"] != "requested") out.push_back(r["outcome"].get<std::string>());
    }
    return out;
  }
  int Requests(const std::string& type) {
    int n = 0;
    for (const auto& r : engine.GetTrace().Records()) n += r["type"] == type && r["outcome"] == "requested";
    return n;
  }
};

TEST_F(AdFixture, FilledRewardedHoldsTheGameThenPaysOnceAndRestores) {
  // A scale other than 1 is used so that a restore to the default would be noticed.
  engine.GetTime().SetTimeScale(0.5f);
  Rewarded();
  EXPECT_TRUE(ads->Active());
  EXPECT_EQ(ads->Kind(), AdKind::Rewarded);
  EXPECT_TRUE(engine.GetTime().Held());
  EXPECT_TRUE(Muted());
  double gameStart = engine.GetTime().GameTime();

  // Stopping half a second early shows the hold still in force and the reward not yet paid.
  RealSeconds(SimulatedAdService::kRewardedSeconds - 0.5);
  EXPECT_EQ(successes, 0);
  EXPECT_TRUE(ads->Active());
  EXPECT_NEAR(ads->SecondsLeft(), 0.5, 1e-6);
  EXPECT_DOUBLE_EQ(engine.GetTime().GameTime(), gameStart);
  EXPECT_FLOAT_EQ(engine.GetTime().TimeScale(), 0.5f) << "the hold never touches the scale";

  RealSeconds(0.5);
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(failures, 0);
  EXPECT_FALSE(ads->Active());
  EXPECT_FALSE(engine.GetTime().Held());
  EXPECT_FALSE(Muted());

  Frames(120);
  EXPECT_EQ(successes, 1) << "a reward is paid once";
  EXPECT_GT(engine.GetTime().GameTime(), gameStart) << "game time runs again";
  EXPECT_EQ(Requests("ad.rewarded"), 1);
  EXPECT_EQ(Outcomes("ad.rewarded"), std::vector<std::string>{"reward"});
}

TEST_F(AdFixture, ClosingARewardedEarlyRunsOnlyTheFailureHandler) {
  Rewarded();
  RealSeconds(1.0);
  EXPECT_TRUE(ads->CanClose()) << "a rewarded advertisement can be given up at any time";
  EXPECT_TRUE(ads->Close());
  EXPECT_EQ(failures, 1);
  EXPECT_FALSE(engine.GetTime().Held());
  EXPECT_FALSE(Muted());
  // The full length is run after the close to show that no late reward follows and the failure is
  // not repeated.
  RealSeconds(SimulatedAdService::kRewardedSeconds);
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(Outcomes("ad.rewarded"), std::vector<std::string>{"closed"});
}

TEST_F(AdFixture, InterstitialIsSkippableOnlyAfterAMomentAndEndsByItself) {
  ads->SetInterstitialCooldown(0.0);  // two in a row here
  ads->ShowInterstitial();
  EXPECT_FALSE(ads->CanClose());
  EXPECT_FALSE(ads->Close());
  // Closing was refused at the start and has to work from this moment on.
  RealSeconds(SimulatedAdService::kInterstitialSkippableAfter);
  EXPECT_TRUE(ads->CanClose());
  EXPECT_TRUE(ads->Close());
  EXPECT_FALSE(ads->Active());
  EXPECT_FALSE(engine.GetTime().Held());

  ads->ShowInterstitial();
  RealSeconds(SimulatedAdService::kInterstitialSeconds);
  EXPECT_FALSE(ads->Active());
  EXPECT_EQ(Outcomes("ad.interstitial"), (std::vector<std::string>{"shown", "shown"}));
  const auto& records = engine.GetTrace().Records();
  int skipped = 0;
  // Records without the field count as false, so the sum is the number of skipped ones: the first
  // was closed by hand, the second ran out.
  for (const auto& r : records) skipped += r.value("skipped", false);
  EXPECT_EQ(skipped, 1);
}

// How each policy resolves: the handler that runs, when, and whether the game was held meanwhile.
TEST_F(AdFixture, PoliciesResolveAsTheySay) {
  struct Case {
    AdPolicy policy;
    int successes;
    int failures;
    double heldFor;  // real seconds
    const char* outcome;
  };
  const Case cases[] = {
      {AdPolicy::Fill, 1, 0, SimulatedAdService::kRewardedSeconds, "reward"},
      {AdPolicy::Fail, 0, 1, 0.0, "unavailable"},
      {AdPolicy::Close, 0, 1, SimulatedAdService::kCloseAfterSeconds, "closed"},
      {AdPolicy::Instant, 1, 0, 0.0, "reward"},
  };
  for (const Case& c : cases) {
    // Each case gets its own engine, so the trace holds exactly its two records, the request and
    // then its outcome.
    Engine e{EngineConfig{.logToStderr = false}};
    e.GetTrace().KeepInMemory(true);
    auto service = std::make_shared<SimulatedAdService>(e, c.policy);
    e.AddModule<SimulatedAdService>(service);
    int ok = 0, bad = 0, heldFrames = 0;
    service->ShowRewarded([&] { ++ok; }, [&] { ++bad; });
    EXPECT_EQ(ok + bad, 0) << AdPolicyName(c.policy) << ": nothing runs inside the request";
    // The limit of 600 frames, 10 s, ends the loop even if a policy never resolves.
    for (int i = 0; i < 600 && ok + bad == 0; ++i) {
      // The hold is sampled before the frame runs, so the count can differ from the exact time by
      // a frame, which the tolerance below allows.
      heldFrames += e.GetTime().Held();
      e.RunFrame(kFrame);
    }
    EXPECT_EQ(ok, c.successes) << AdPolicyName(c.policy);
    EXPECT_EQ(bad, c.failures) << AdPolicyName(c.policy);
    EXPECT_NEAR(heldFrames * kFrame, c.heldFor, kFrame + 1e-9) << AdPolicyName(c.policy);
    EXPECT_FALSE(e.GetTime().Held());
    EXPECT_FALSE(AudioDevice::Of(e).Muted());
    ASSERT_EQ(e.GetTrace().Records().size(), 2u);
    EXPECT_EQ(e.GetTrace().Records()[1]["outcome"], c.outcome) << AdPolicyName(c.policy);
    EXPECT_EQ(e.GetTrace().Records()[0]["policy"], AdPolicyName(c.policy));
  }
}

TEST_F(AdFixture, ARequestWhileOneShowsIsUnavailableAndLeavesTheFirstRunning) {
  ads->SetInterstitialCooldown(0.0);  // so the second one meets the showing one, not the cap
  ads->ShowInterstitial();
  ads->ShowInterstitial();  // the menu asks twice in one frame
  Rewarded();
  Frames(1);
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(ads->Active());
  EXPECT_EQ(ads->Kind(), AdKind::Interstitial);
  RealSeconds(SimulatedAdService::kInterstitialSeconds);
  EXPECT_FALSE(ads->Active());
  EXPECT_FALSE(engine.GetTime().Held());
  // The refused second request is traced first, because it resolves in the next frame while the
  // showing one is recorded when it ends.
  EXPECT_EQ(Outcomes("ad.interstitial"), (std::vector<std::string>{"unavailable", "shown"}));
  EXPECT_EQ(Outcomes("ad.rewarded"), std::vector<std::string>{"unavailable"});
  EXPECT_EQ(successes, 0);
}

TEST_F(AdFixture, AHandlerThatAsksAgainWaitsForTheNextFrame) {
  ads->SetPolicy(AdPolicy::Instant);
  std::vector<std::int64_t> paidAt;
  std::function<void()> again = [&] {
    // Frame numbers are noted so that a request made inside a handler can be seen to resolve one
    // frame later and not within the same one.
    paidAt.push_back(engine.GetTime().FrameCount());
    if (paidAt.size() < 3) ads->ShowRewarded(again);
  };
  ads->ShowRewarded(again);
  Frames(5);
  ASSERT_EQ(paidAt.size(), 3u);
  EXPECT_EQ(paidAt[1], paidAt[0] + 1);
  EXPECT_EQ(paidAt[2], paidAt[1] + 1);
}

TEST_F(AdFixture, AScriptOverridesThePolicyForTheKindsItNames) {
  ads->SetScript({AdScript::Interstitial::Unavailable, AdScript::Rewarded::Closed});
  ads->ShowInterstitial();
  Rewarded();
  // The Fill policy would have shown and held the game here, so an idle service proves that the
  // script took over.
  EXPECT_FALSE(ads->Active());
  EXPECT_FALSE(engine.GetTime().Held());
  Frames(1);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(Outcomes("ad.interstitial"), std::vector<std::string>{"unavailable"});
  EXPECT_EQ(Outcomes("ad.rewarded"), std::vector<std::string>{"closed"});

  // An empty entry leaves interstitials to the policy while rewarded requests stay scripted.
  ads->SetScript({std::nullopt, AdScript::Rewarded::Reward});
  Rewarded();
  ads->ShowInterstitial();  // not scripted: the policy ("fill") shows it
  Frames(1);
  EXPECT_EQ(successes, 1);
  // The scripted reward is paid without a showing of its own, so the interstitial asked for after
  // it can still start.
  EXPECT_TRUE(ads->Active());
}

// The pause menu freezes the game and then asks for an advertisement: the pause must outlast it,
// and so must a mute that was already on.
TEST_F(AdFixture, TheHoldRestoresWhatWasThereBefore) {
  // This service works on the same engine clock, so the pause it sets and the advertisement's hold
  // overlap without replacing each other.
  TimeScaleService scale(engine.GetTime(), engine.GetLog());
  AudioDevice::Of(engine).SetMuted(true);
  scale.SetScale(0.0f);
  ads->ShowInterstitial();
  EXPECT_FLOAT_EQ(scale.GetScale(), 0.0f);
  EXPECT_TRUE(scale.Held());
  RealSeconds(SimulatedAdService::kInterstitialSeconds);
  EXPECT_FALSE(scale.Held());
  EXPECT_FLOAT_EQ(scale.GetScale(), 0.0f) << "still paused";
  EXPECT_TRUE(Muted());
  // With the hold gone, game time must still stand still because of the pause, and it moves again
  // when the scale is raised.
  double before = engine.GetTime().GameTime();
  Frames(10);
  EXPECT_DOUBLE_EQ(engine.GetTime().GameTime(), before);
  scale.SetScale(1.0f);
  Frames(10);
  EXPECT_GT(engine.GetTime().GameTime(), before);
}

TEST(AdPolicyTest, ParsesTheFourNamesOnly) {
  for (const char* name : {"fill", "fail", "close", "instant"}) {
    AdPolicy policy;
    ASSERT_TRUE(ParseAdPolicy(name, policy)) << name;
    EXPECT_STREQ(AdPolicyName(policy), name);
  }
  AdPolicy policy = AdPolicy::Fill;
  // Names are matched by case, so "Fill" is refused although "fill" is accepted.
  EXPECT_FALSE(ParseAdPolicy("Fill", policy));
  EXPECT_FALSE(ParseAdPolicy("", policy));
}

TEST_F(AdFixture, InterstitialsAreCappedForTheCooldownAfterOneShownAndRewardedOnesNever) {
  ads->SetPolicy(AdPolicy::Instant);
  ASSERT_DOUBLE_EQ(ads->InterstitialCooldown(), SimulatedAdService::kDefaultInterstitialCooldown);
  ads->SetInterstitialCooldown(10.0);
  ads->ShowInterstitial();
  ads->ShowInterstitial();  // a level choice asks twice in one frame
  Frames(1);
  EXPECT_EQ(Outcomes("ad.interstitial"), (std::vector<std::string>{"shown", "capped"}));
  Rewarded();  // the cap is for interstitials only
  Frames(1);
  EXPECT_EQ(successes, 1);
  // With the two single frames before it this comes to about 9.53 s after the one shown, so the
  // next request is still capped. Another 0.5 s makes 10.03 s, and the capped attempts have not
  // prolonged the wait.
  RealSeconds(9.5);
  ads->ShowInterstitial();
  RealSeconds(0.5);
  ads->ShowInterstitial();  // 10 s after the shown one
  Frames(1);
  EXPECT_EQ(Outcomes("ad.interstitial"), (std::vector<std::string>{"shown", "capped", "capped", "shown"}));
  EXPECT_EQ(Requests("ad.interstitial"), 4);  // every request is still made and traced

  // One that was not shown does not start the cap.
  ads->SetPolicy(AdPolicy::Fail);
  // The cap from the last one shown is waited out first, so the next request fails by policy and
  // not by the cap.
  RealSeconds(11.0);
  ads->ShowInterstitial();
  ads->SetPolicy(AdPolicy::Instant);
  ads->ShowInterstitial();
  Frames(1);
  EXPECT_EQ(Outcomes("ad.interstitial").back(), "shown");

  // 0 turns the cap off.
  ads->SetInterstitialCooldown(0.0);
  // This comes one frame after a shown one, which the 10 s cooldown would have refused.
  ads->ShowInterstitial();
  Frames(1);
  EXPECT_EQ(Outcomes("ad.interstitial").back(), "shown");
}

TEST_F(AdFixture, ARewardedRequestWithoutTheRewardIsCountedForTheNotice) {
  for (AdPolicy policy : {AdPolicy::Fail, AdPolicy::Close, AdPolicy::Instant}) {
    ads->SetPolicy(policy);
    Rewarded();
    // Waiting longer than a full showing lets each request finish before the next, so none is
    // refused because another is active.
    RealSeconds(SimulatedAdService::kRewardedSeconds + 0.1);
  }
  EXPECT_EQ(ads->RewardedMisses(), 2);  // unavailable and closed early; the watched one is no miss
  EXPECT_EQ(successes, 1);
}

}  // namespace
}  // namespace rb
