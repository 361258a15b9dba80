/*
 * Checks the controls' smoothing and angle helpers on plain numbers, with no engine or scene. The
 * smoothing tests step a value toward its target and look at timing, overshoot and limits; the
 * angle tests turn degrees into a rotation and back, and wrap them into one turn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "controls/EulerAngles.h"
#include "controls/SmoothDamp.h"
#include "engine/core/Transform.h"

namespace rb {
namespace {

// The velocity is passed by reference and carries the motion from one step to the next, so it must
// persist across the loop.
TEST(SmoothDamp, FadesAnAlphaOfOneWithHalfASecondAsTheStickDoes) {
  float alpha = 1.0f;
  float velocity = 0.0f;
  int frames = 0;
  float atOneSecond = -1.0f;
  // The frame limit ends the loop if the value never gets down to 0.01; about 100 frames are
  // expected.
  while (alpha > 0.01f && frames < 1000) {
    alpha = SmoothDamp(alpha, 0.0f, velocity, 0.5f, 1.0f / 60.0f);
    ++frames;
    if (frames == 60) atOneSecond = alpha;
  }
  EXPECT_NEAR(atOneSecond, 0.09f, 0.005f);
  EXPECT_NEAR(frames / 60.0f, 1.67f, 0.03f);
  EXPECT_GT(alpha, 0.0f) << "approaches, never lands on, the target";
}

// A speed of 50 over 0.1 s would cover 5 units where the gap is 1. The velocity must also become
// zero, or the next step would leave the target again.
TEST(SmoothDamp, NeverOvershootsTheTargetAndThenStopsThere) {
  struct Case {
    float current, target, velocity, smoothTime, dt;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 50.0f, 0.5f, 0.1f},   // rising fast
      {1.0f, 0.0f, -50.0f, 0.5f, 0.1f},  // falling fast
  };
  for (const Case& c : cases) {
    float v = c.velocity;
    const float r = SmoothDamp(c.current, c.target, v, c.smoothTime, c.dt);
    EXPECT_FLOAT_EQ(r, c.target);
    EXPECT_EQ(v, 0.0f);
  }
  float v = 0.0f;
  EXPECT_NEAR(SmoothDamp(0.0f, 1.0f, v, 0.0f, 0.02f), 1.0f, 1e-3f) << "no smoothing time: there at once";
  v = 0.0f;
  EXPECT_FLOAT_EQ(SmoothDamp(0.4f, 0.0f, v, 0.5f, 0.0f), 0.4f) << "no time, no change";
  v = 0.0f;
  const float limited = SmoothDamp(10.0f, 0.0f, v, 1.0f, 0.1f, 1.0f);
  EXPECT_GE(limited, 9.9f) << "a speed of 1 moves at most 0.1 in 0.1 s";
  EXPECT_LT(limited, 10.0f);
}

TEST(EulerAngles, ReadsBackWhatEulerDegreesBuiltEachIn0To360) {
  struct Case {
    glm::vec3 built;
    glm::vec3 read;
  };
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},        {{-10, 0, 0}, {350, 0, 0}},   {{30, 40, 0}, {30, 40, 0}},
      {{75, -100, 0}, {75, 260, 0}}, {{-20, 725, 0}, {340, 5, 0}}, {{10, 20, 30}, {10, 20, 30}},
      {{90, 30, 0}, {90, 30, 0}},  // straight down: everything in the yaw
      {{-90, 30, 0}, {270, 30, 0}},
  };
  for (const Case& c : cases) {
    const glm::vec3 e = EulerAnglesOf(EulerDegrees(c.built.x, c.built.y, c.built.z));
    for (int i = 0; i < 3; ++i) {
      // Measures the shorter way round the circle, so 359.99 against 0 differs by 0.01.
      float diff = std::fmod(std::fabs(e[i] - c.read[i]), 360.0f);
      EXPECT_LT(std::min(diff, 360.0f - diff), 0.05f)
          << "built " << c.built.x << "," << c.built.y << "," << c.built.z << " axis " << i;
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
    }
  }
}

TEST(EulerAngles, WrapsAnyAngleInto0To360) {
  // The tiny negative case matters because adding 360 to it in float gives exactly 360, which has
  // to come out as 0.
  const float cases[][2] = {{-10, 350}, {0, 0}, {360, 0}, {725, 5}, {-720, 0}, {359.5f, 359.5f}, {-1e-9f, 0}};
  for (const auto& c : cases) EXPECT_NEAR(WrapDegrees360(c[0]), c[1], 1e-3f) << c[0];
}

}  // namespace
}  // namespace rb
