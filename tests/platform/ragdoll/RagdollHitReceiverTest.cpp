/*
 * Feeds damage to the hit receiver and checks its points, its down state and the mode of the rig
 * it drops. Reaching zero enables the rig and puts it to sleep once, while bad values and a
 * missing rig lead to warnings.
 */
#include <gtest/gtest.h>

#include <limits>

#include "ArenaContext.h"
#include "engine/core/Log.h"
#include "platform/RagdollHitReceiver.h"

namespace rb::test {
namespace {

using HitReceiver = ArenaContext;

TEST_F(HitReceiver, HitsCountDownItsOwnPointsAndTheLastOneDropsTheRigOnce) {
  TestFighterOptions o;
  o.rigEnabled = false;  // as a template may leave it
  SceneObject& f = Spawn({0, 0, 0}, o);
  auto& receiver = *f.GetComponent<RagdollHitReceiver>();
  receiver.hitPoints = 30.0f;
  Simulate(0.1);
  receiver.Hit(20.0f);
  EXPECT_FLOAT_EQ(receiver.hitPoints, 10.0f);
  EXPECT_FALSE(receiver.Down());
  EXPECT_FALSE(Rig(f).Enabled());
  receiver.Hit(10.0f);  // exactly to zero
  EXPECT_TRUE(receiver.Down());
  EXPECT_TRUE(Rig(f).Enabled());
  EXPECT_EQ(Rig(f).Mode(), RagdollMode::Sleep);
  // Later hits count on but drop nothing again.
  Rig(f).SwitchToFallingMode();
  // The rig was moved to Falling as a marker: a second drop would put it back to Sleep.
  receiver.Hit(5.0f);
  EXPECT_FLOAT_EQ(receiver.hitPoints, -5.0f);
  EXPECT_EQ(Rig(f).Mode(), RagdollMode::Falling);
}

TEST_F(HitReceiver, NonsenseDamageIsIgnoredWithAWarning) {
  SceneObject& f = Spawn();
  auto& receiver = *f.GetComponent<RagdollHitReceiver>();
  CapturingSink log(engine.GetLog());
  for (float bad : {-5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    receiver.Hit(bad);
  // The points are untouched: -5 would have raised them, and NaN would have turned them into NaN.
  EXPECT_FLOAT_EQ(receiver.hitPoints, 100.0f);
  EXPECT_EQ(log.Count("[RagdollHitReceiver] 'Fighter' ignored a hit"), 3);
}

TEST_F(HitReceiver, WithoutARigItWarnsAndGoesOn) {
  SceneObject& dummy = scene->CreateObject("Dummy");
  auto& receiver = dummy.AddComponent<RagdollHitReceiver>();
  CapturingSink log(engine.GetLog());
  // 500 is well past the starting 100, so this single hit must bring the receiver down.
  receiver.Hit(500.0f);
  EXPECT_TRUE(receiver.Down());
  EXPECT_TRUE(log.Contains("[RagdollHitReceiver] 'Dummy' has no RagdollRig to drop"));
}

}  // namespace
}  // namespace rb::test
