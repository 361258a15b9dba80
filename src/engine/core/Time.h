// Time: the engine's clocks. Game time is scaled (stops at scale 0); real time is not.
#pragma once

#include <cstdint>

namespace rb {

class Time {
 public:
  static constexpr double kFixedDelta = 0.02;          // one physics step of game time
  static constexpr double kMaxFrameDelta = 1.0 / 3.0;  // a hitch never owes more than this
  static constexpr int kMaxStepsPerFrame = 17;         // enough for kMaxFrameDelta, so nothing spirals

  double GameTime() const { return gameTime; }  // scaled seconds since the scene's engine started
  double DeltaTime() const { return inPhysicsStep ? kFixedDelta : deltaTime; }  // scaled frame time
  double FrameDeltaTime() const { return deltaTime; }
  double RealTime() const { return realTime; }
  double RealDeltaTime() const { return realDeltaTime; }
  double FixedTime() const { return fixedTime; }
  float TimeScale() const { return timeScale; }
  void SetTimeScale(float scale) {
    if (!(scale >= 0.0f)) scale = 0.0f;  // negatives and NaN freeze rather than poison the clocks
    if (scale > 100.0f) scale = 100.0f;
    timeScale = scale;
  }
  int FrameRateTarget() const { return frameRateTarget; }
  void SetFrameRateTarget(int fps) { frameRateTarget = fps; }
  std::int64_t FrameCount() const { return frameCount; }
  bool InPhysicsStep() const { return inPhysicsStep; }

  // The frame loop's side: advance both clocks by one real frame; returns the physics steps owed.
  int BeginFrame(double realDelta);
  void BeginPhysicsStep() { inPhysicsStep = true; }
  void EndPhysicsStep() {
    inPhysicsStep = false;
    fixedTime += kFixedDelta;
  }
  // Extra scaling applied on top of the time scale without changing it (the advertisement hold).
  void SetHold(bool held) { hold = held; }
  bool Held() const { return hold; }
  float EffectiveScale() const { return hold ? 0.0f : timeScale; }

  // Every clock at once, so that a replay starts with the very numbers its recording started with.
  struct State {
    double gameTime = 0.0, deltaTime = 0.0, realTime = 0.0, realDeltaTime = 0.0, fixedTime = 0.0, accumulator = 0.0;
    float timeScale = 1.0f;
    bool hold = false;
    std::int64_t frameCount = 0;
  };
  State GetState() const {
    return {gameTime, deltaTime, realTime, realDeltaTime, fixedTime, accumulator, timeScale, hold, frameCount};
  }
  void SetState(const State& s) {
    gameTime = s.gameTime;
    deltaTime = s.deltaTime;
    realTime = s.realTime;
    realDeltaTime = s.realDeltaTime;
    fixedTime = s.fixedTime;
    accumulator = s.accumulator;
    timeScale = s.timeScale;
    hold = s.hold;
    frameCount = s.frameCount;
  }

 private:
  double gameTime = 0.0;
  double deltaTime = 0.0;
  double realTime = 0.0;
  double realDeltaTime = 0.0;
  double fixedTime = 0.0;
  double accumulator = 0.0;
  float timeScale = 1.0f;
  bool hold = false;
  int frameRateTarget = -1;
  std::int64_t frameCount = 0;
  bool inPhysicsStep = false;
};

}  // namespace rb
