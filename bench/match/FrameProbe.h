// FrameProbe: splits a frame's time into physics, animation, behaviours and the rest by bracketing the
// scene systems. Probe<0> sorts before every other system of each phase and Probe<1> after all of them,
// whenever they are created:
//
//   frame start .. Probe<1>::BeginFrame            rest (input, modules, UI dispatch)
//   Probe<0>::PhysicsStep .. Probe<1>::PhysicsStep  physics (Bullet step, contacts and their handlers)
//   Probe<0>::AnimationUpdate .. Probe<1>::...      animation (animators, poses, clip events)
//   Probe<0>::AfterFrame .. frame end               rest (layout, audio, destroys, loads)
//   everything else                                behaviours (first frames, OnPhysicsStep with the
//                                                  ragdolls' drives, OnFrame, sequences, OnAfterFrame)
#pragma once

#include <limits>

#include <chrono>

#include "engine/core/SceneSystem.h"

namespace rb {
class Scene;
}

namespace rb::bench {

struct FrameTimes {
  using Clock = std::chrono::steady_clock;
  double physics = 0, animation = 0, behaviours = 0, rest = 0, total = 0;  // seconds, summed
  long long frames = 0;
  Clock::time_point frameStart, begun, stepStart, animStart, afterStart;
  double framePhysics = 0;

  static double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
  void StartFrame() {
    frameStart = Clock::now();
    framePhysics = 0;
  }
  void EndFrame() {
    auto now = Clock::now();
    double all = std::chrono::duration<double>(now - frameStart).count();
    double head = std::chrono::duration<double>(begun - frameStart).count();
    double tail = std::chrono::duration<double>(now - afterStart).count();
    double anim = std::chrono::duration<double>(animEnd - animStart).count();
    total += all;
    rest += head + tail;
    physics += framePhysics;
    animation += anim;
    behaviours += all - head - tail - anim - framePhysics;
    ++frames;
  }
  void Reset() { *this = FrameTimes{}; }
  Clock::time_point animEnd;
};

template <int N>
class Probe : public SceneSystem {
 public:
  // Probe<0> runs before every other system of a phase, Probe<1> after all of them.
  static constexpr int kPhaseOrder = N == 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  explicit Probe(Scene&) {}
  FrameTimes* times = nullptr;
  void BeginFrame() override {
    if (times && N == 1) times->begun = FrameTimes::Clock::now();
  }
  void PhysicsStep(double) override {
    if (!times) return;
    if (N == 0)
      times->stepStart = FrameTimes::Clock::now();
    else
      times->framePhysics += FrameTimes::Since(times->stepStart);
  }
  void AnimationUpdate(double) override {
    if (!times) return;
    if (N == 0)
      times->animStart = FrameTimes::Clock::now();
    else
      times->animEnd = FrameTimes::Clock::now();
  }
  void AfterFrame() override {
    if (times && N == 0) times->afterStart = FrameTimes::Clock::now();
  }
};

}  // namespace rb::bench
