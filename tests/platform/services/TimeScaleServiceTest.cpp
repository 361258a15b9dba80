#include "platform/TimeScaleService.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"

namespace rb {
namespace {

struct TimeScaleFixture : ::testing::Test {
  Engine engine{EngineConfig{.logToStderr = false}};
  CapturingSink log{engine.GetLog()};
  TimeScaleService service{engine.GetTime(), engine.GetLog()};
};

// The service and the engine's own scale are one value, whichever side writes it: a paused level left
// through a transition no longer leaves the service at 0 after the menu sets the engine's scale to 1.
TEST_F(TimeScaleFixture, TheServiceIsTheEnginesScale) {
  service.SetScale(0.0f);
  EXPECT_FLOAT_EQ(engine.GetTime().TimeScale(), 0.0f);
  engine.GetTime().SetTimeScale(1.0f);  // what the menu's first frame does directly
  EXPECT_FLOAT_EQ(service.GetScale(), 1.0f);
  EXPECT_TRUE(engine.GetConsole().Execute("timescale 0.25").ok);
  EXPECT_FLOAT_EQ(service.GetScale(), 0.25f);
  service.SetScale(-3.0f);
  EXPECT_FLOAT_EQ(service.GetScale(), 0.0f) << "a negative scale freezes";
}

TEST_F(TimeScaleFixture, TheHoldFreezesTheGameWithoutChangingTheScale) {
  service.SetScale(2.0f);
  engine.GetTime().SetHold(true);
  double before = engine.GetTime().GameTime();
  engine.RunFrames(30);
  EXPECT_DOUBLE_EQ(engine.GetTime().GameTime(), before);
  EXPECT_FLOAT_EQ(service.GetScale(), 2.0f);
  EXPECT_TRUE(service.Held());
  engine.GetTime().SetHold(false);
  engine.RunFrames(30);
  EXPECT_NEAR(engine.GetTime().GameTime() - before, 30 * 2.0 / 60.0, 1e-9);
}

TEST_F(TimeScaleFixture, NotANumberIsRefusedWithAWarning) {
  service.SetScale(0.5f);
  service.SetScale(std::nanf(""));
  service.SetScale(INFINITY);
  EXPECT_FLOAT_EQ(service.GetScale(), 0.5f);
  EXPECT_EQ(log.Count("time scale"), 2);
}

}  // namespace
}  // namespace rb
