#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Probe.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SequenceFrames.h"

namespace rb::test {
namespace {

class Runner : public Behaviour {
  RB_BEHAVIOUR(Runner)
 public:
  std::vector<std::string> marks;
  Sequence Waits(WaitClock clock, double seconds, int repeats) {
    marks.push_back("start");
    for (int i = 0; i < repeats; ++i) {
      co_await (clock == WaitClock::Game ? WaitGameSeconds(seconds) : WaitRealSeconds(seconds));
      marks.push_back("t=" + std::to_string(static_cast<int>(GetTime().GameTime() * 1000 + 0.5)));
    }
  }
};

struct Sequences : ::testing::Test {
  Engine engine{[] {
    EngineConfig c;
    c.logToStderr = false;
    return c;
  }()};
  Runner* runner = nullptr;
  void SetUp() override {
    engine.Scenes().Register("S", [this](Scene& s) { runner = &s.CreateObject("r").AddComponent<Runner>(); });
    engine.Scenes().Register("Other", [](Scene&) {});
    engine.Scenes().LoadNow("S");
  }
};

TEST_F(Sequences, FirstStepRunsAtOnceAndEachWaitResumesOnTheFirstFrameThatReachesIt) {
  runner->StartSequence(runner->Waits(WaitClock::Game, 0.05, 2));
  EXPECT_EQ(runner->marks, std::vector<std::string>{"start"});
  // Frames of 1/60 s: 0.05 s is reached exactly at the third frame, 0.1 at the sixth.
  engine.RunFrames(2);
  EXPECT_EQ(runner->marks.size(), 1u);
  engine.RunFrames(1);
  ASSERT_EQ(runner->marks.size(), 2u);
  EXPECT_EQ(runner->marks[1], "t=50");
  engine.RunFrames(3);
  EXPECT_EQ(runner->marks.back(), "t=100");
}

// Sequences resume in the order the behaviours were made. One started during the pass on a behaviour
// later in that order resumes in the same pass; one on an earlier behaviour waits for the next frame.
TEST_F(Sequences, ASequenceStartedDuringThePassRunsInItIfItsBehaviourComesLater) {
  Scene& s = *engine.CurrentScene();
  Runner& middle = s.CreateObject("middle").AddComponent<Runner>();
  Runner& later = s.CreateObject("later").AddComponent<Runner>();
  engine.RunFrames(1);
  auto starter = [&]() -> Sequence {
    co_await WaitGameSeconds(0.0);
    runner->StartSequence(runner->Waits(WaitClock::Game, 0.0, 1));  // made before `middle`
    later.StartSequence(later.Waits(WaitClock::Game, 0.0, 1));      // made after it
  };
  middle.StartSequence(starter());
  engine.RunFrames(1);
  EXPECT_EQ(runner->marks.size(), 1u);  // started, waiting for the next pass
  EXPECT_EQ(later.marks.size(), 2u);    // started and resumed in this one
  engine.RunFrames(1);
  EXPECT_EQ(runner->marks.size(), 2u);
  EXPECT_EQ(later.marks.size(), 2u);
}

TEST_F(Sequences, GameWaitsStretchWhilePausedAndRealWaitsRunOn) {
  auto* other = &runner->GetScene().CreateObject("r2").AddComponent<Runner>();
  runner->StartSequence(runner->Waits(WaitClock::Game, 0.5, 1));
  other->StartSequence(other->Waits(WaitClock::Real, 0.5, 1));
  engine.GetTime().SetTimeScale(0);
  engine.RunFrames(60);  // one real second, no game time
  EXPECT_EQ(runner->marks.size(), 1u);
  EXPECT_EQ(other->marks.size(), 2u);
  engine.GetTime().SetTimeScale(1);
  engine.RunFrames(29);
  EXPECT_EQ(runner->marks.size(), 1u);
  engine.RunFrames(1);
  EXPECT_EQ(runner->marks.size(), 2u);
}

TEST_F(Sequences, StopEndsOneAndDestroyOrUnloadEndsAll) {
  SequenceId a = runner->StartSequence(runner->Waits(WaitClock::Game, 0.1, 5));
  runner->StartSequence(runner->Waits(WaitClock::Game, 0.1, 5));
  EXPECT_TRUE(runner->SequenceRunning(a));
  runner->StopSequence(a);
  EXPECT_FALSE(runner->SequenceRunning(a));
  engine.RunSeconds(0.11);
  EXPECT_EQ(runner->marks.size(), 3u);  // two starts, one resume of the survivor
  Ref<Runner> ref = runner;
  engine.Scenes().Load("Other");
  engine.RunFrame(1.0 / 60);
  EXPECT_FALSE(ref);
  engine.RunSeconds(1);  // would resume a freed frame if unloading left it scheduled (ASan catches it)
}

TEST_F(Sequences, ASequenceThatFinishesInItsFirstStepIsNotKept) {
  SequenceId id = runner->StartSequence(runner->Waits(WaitClock::Game, 0.1, 0));
  EXPECT_EQ(id, 0);
  EXPECT_FALSE(runner->SequenceRunning(id));
}

TEST(SequenceFrames, AFrameGivenBackIsWholeAndServesTheNextOfItsSizeClass) {
  struct Case {
    std::size_t first, second;  // the sizes asked for, one after the other
    bool sameBlock;             // the second gets the first's block back
  };
  const Case cases[] = {
      {1, 64, true},        // the smallest class: up to 64 bytes
      {65, 128, true},      // the same class from its bottom to its top
      {200, 100, false},    // another class keeps its own list
      {2048, 2000, true},   // the largest class
      {4096, 4096, false},  // past the classes: straight from the heap, nothing kept
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.first);
    auto* a = static_cast<unsigned char*>(SequenceFrames::Allocate(k.first));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % alignof(std::max_align_t), 0u);
    std::memset(a, 0xab, k.first);  // the whole frame is usable
    SequenceFrames::Free(a, k.first);
    void* b = SequenceFrames::Allocate(k.second);
    std::memset(b, 0xcd, k.second);
#if !defined(__SANITIZE_ADDRESS__)  // there every frame comes from the heap, so that misuse is caught
    if (k.sameBlock) {
      EXPECT_EQ(b, a);
    }
#endif
    SequenceFrames::Free(b, k.second);
  }
}

TEST_F(Sequences, RoutinesStartedAgainAndAgainKeepRunningFromTheKeptFrames) {
  for (int round = 0; round < 3; ++round) {
    runner->marks.clear();
    runner->StartSequence(runner->Waits(WaitClock::Game, 0.02, 1));
    runner->StartSequence(runner->Waits(WaitClock::Game, 0.04, 1));
    engine.RunFrames(3);
    const int t0 = 50 * round;  // three frames of 1/60 s a round
    EXPECT_EQ(runner->marks, (std::vector<std::string>{"start", "start", "t=" + std::to_string(t0 + 33),
                                                       "t=" + std::to_string(t0 + 50)}))
        << round;
  }
}

}  // namespace
}  // namespace rb::test
