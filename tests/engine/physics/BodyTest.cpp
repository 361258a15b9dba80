#include <gtest/gtest.h>

#include "PhysicsTestContext.h"
#include "engine/core/Transform.h"

namespace rb::test {
namespace {

using Bodies = PhysicsTestContext;

TEST_F(Bodies, ADynamicBodyFallsAndMovesItsObject) {
  SceneObject& ball = Ball("Ball", {0, 10, 0});
  Simulate(1.0);
  // Semi-implicit Euler at 50 Hz: 0.5 g t² plus half a step's worth.
  float expected = 10.0f - 0.5f * 9.81f * (1.0f + 0.02f);
  EXPECT_NEAR(ball.GetTransform().Position().y, expected, 0.01f);
  EXPECT_NEAR(Body(ball).Velocity().y, -9.81f, 0.01f);
}

TEST_F(Bodies, ABodyDestroyedInAFrameWithoutAPhysicsStepIsForgottenSafely) {
  SceneObject& ball = Ball("Ball", {0, 10, 0});
  Ball("Other", {3, 10, 0});
  Simulate(0.1);
  scene->Destroy(ball);
  // Frames shorter than a step: the world interpolates without stepping (ASan catches a stale body).
  for (int i = 0; i < 3; ++i) engine.RunFrame(0.001);
  Simulate(0.1);
  EXPECT_EQ(scene->FindAny("Ball"), nullptr);
}

// A hand-sized ball thrown down at a thin plank covers four times the plank's thickness in one step.
TEST_F(Bodies, AFastSmallBodyPassesAThinPlankUnlessItsMotionIsContinuous) {
  for (bool continuous : {false, true}) {
    engine.Scenes().LoadNow("Physics");  // a fresh world for each case
    scene = engine.CurrentScene();
    SceneObject& plank = scene->CreateObject("Plank");
    plank.GetTransform().SetPosition({0, 0, 0});
    plank.AddComponent<Collider>().SetBox({4, 0.1f, 4});
    SceneObject& hand = Ball("Hand", {0, 0.6f, 0}, 0.05f);
    Body(hand).SetContinuousMotion(continuous);
    Body(hand).SetVelocity({0, -20, 0});
    Simulate(0.3);
    if (continuous)
      EXPECT_GT(hand.GetTransform().Position().y, 0.0f);
    else
      EXPECT_LT(hand.GetTransform().Position().y, -0.5f);
  }
}

// Continuous motion sweeps against the static colliders as they are now: one moved by game code is
// met where it went, one switched off lets the hand through, one switched on again stops it.
TEST_F(Bodies, AContinuousBodyMeetsAStaticColliderWhereverItIsNow) {
  struct Case {
    const char* name;
    glm::vec3 plankAt;  // where game code puts the plank after a step at the origin
    bool disabled;
    bool reenabled;
    bool stops;
  };
  const Case cases[] = {
      {"moved", {6, 0, 0}, false, false, true},
      {"switched off", {6, 0, 0}, true, false, false},
      {"switched off and on", {6, 0, 0}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.Scenes().LoadNow("Physics");
    scene = engine.CurrentScene();
    SceneObject& plank = scene->CreateObject("Plank");
    Collider& board = plank.AddComponent<Collider>().SetBox({4, 0.1f, 4});
    Steps(1);
    plank.GetTransform().SetPosition(c.plankAt);
    if (c.disabled) board.SetEnabled(false);
    Steps(1);
    if (c.reenabled) board.SetEnabled(true);
    SceneObject& hand = Ball("Hand", c.plankAt + glm::vec3(0, 0.6f, 0), 0.05f);
    Body(hand).SetContinuousMotion(true);
    Body(hand).SetVelocity({0, -20, 0});
    Simulate(0.3);
    if (c.stops)
      EXPECT_GT(hand.GetTransform().Position().y, 0.0f);
    else
      EXPECT_LT(hand.GetTransform().Position().y, -0.5f);
  }
}

TEST_F(Bodies, AKinematicBodyIgnoresVelocityAndFollowsItsObject) {
  SceneObject& paddle = Box("Paddle", {0, 0.5f, 0}, {0.2f, 1, 1});
  Body(paddle).SetKinematic(true);
  Body(paddle).SetVelocity({5, 0, 0});
  Steps(10);
  EXPECT_EQ(paddle.GetTransform().Position(), glm::vec3(0, 0.5f, 0));
  EXPECT_EQ(Body(paddle).Position(), glm::vec3(0, 0.5f, 0));
  // Moved by hand, it pushes what is in its way.
  Floor();
  SceneObject& ball = Ball("Ball", {0.5f, 0.25f, 0});
  Steps(2);
  for (int i = 0; i < 25; ++i) {
    paddle.GetTransform().SetPosition({0.04f * static_cast<float>(i + 1), 0.5f, 0});
    Steps(1);
  }
  EXPECT_FLOAT_EQ(Body(paddle).Position().x, 1.0f);
  EXPECT_GT(ball.GetTransform().Position().x, 1.1f);
}

TEST_F(Bodies, AKinematicBodyPlacedFarAwayArrivesWithoutAShove) {
  Floor();
  SceneObject& paddle = Box("Paddle", {0, 0.5f, 0}, {0.2f, 1, 1});
  Body(paddle).SetKinematic(true);
  SceneObject& ball = Ball("Ball", {5.3f, 0.25f, 0});
  Steps(3);
  paddle.GetTransform().SetPosition({5, 0.5f, 0});  // right onto the ball
  Steps(1);
  EXPECT_LT(glm::length(Body(paddle).Velocity()), 1e-3f);
  EXPECT_LT(glm::length(Body(ball).Velocity()), 5.0f);  // pushed out, not launched at 250 m/s
}

TEST_F(Bodies, FrozenRotationStaysFrozenUnderHits) {
  Floor();
  SceneObject& post = Box("Post", {0, 1.0f, 0}, {0.6f, 2.0f, 0.6f}, 5.0f);
  glm::quat turned = EulerDegrees(0, 30, 0);
  post.GetTransform().SetRotation(turned);
  Body(post).SetFreezeRotation(true);
  Steps(5);
  glm::quat before = post.GetTransform().Rotation();
  // Heavy balls strike it high and off its axis, from two sides.
  SceneObject& a = Ball("A", {-2, 1.8f, 0.25f}, 0.2f, 20.0f);
  SceneObject& b = Ball("B", {0.25f, 1.6f, 2}, 0.2f, 20.0f);
  Steps(1);
  Body(a).SetVelocity({12, 0, 0});
  Body(b).SetVelocity({0, 0, -12});
  Simulate(1.0);
  glm::quat after = post.GetTransform().Rotation();
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(after.z, before.z);
  EXPECT_EQ(after.w, before.w);
  EXPECT_GT(glm::length(post.GetTransform().Position() - glm::vec3(0, 1, 0)), 0.05f);  // it was pushed
}

TEST_F(Bodies, AFreeYawAxisTurnsWhileTheFrozenOnesHold) {
  SceneObject& post = Box("Post", {0, 1.0f, 0}, {0.6f, 2.0f, 0.6f}, 5.0f);
  Body(post).SetUseGravity(false);
  Body(post).SetFreezeRotation(glm::bvec3(true, false, true));
  Body(post).SetAngularVelocity({3, 2, 3});  // only the yaw part takes
  Steps(10);
  glm::vec3 up = post.GetTransform().Up();
  EXPECT_NEAR(up.y, 1.0f, 1e-5f);
  EXPECT_GT(std::abs(post.GetTransform().Forward().x), 0.2f);
}

TEST_F(Bodies, MovingTheObjectOfADynamicBodyTeleportsItAndKeepsItsVelocity) {
  SceneObject& ball = Ball("Ball", {0, 10, 0});
  Body(ball).SetUseGravity(false);
  Steps(1);
  Body(ball).SetVelocity({1, 0, 0});
  Steps(1);
  ball.GetTransform().SetPosition({5, 3, 0});
  Steps(1);
  EXPECT_NEAR(ball.GetTransform().Position().x, 5.02f, 1e-4f);
  EXPECT_NEAR(ball.GetTransform().Position().y, 3.0f, 1e-5f);
  EXPECT_NEAR(Body(ball).Velocity().x, 1.0f, 1e-5f);
}

TEST_F(Bodies, AColliderBelongsToTheNearestBodyUpItsHierarchyElseItIsStatic) {
  SceneObject& root = scene->CreateObject("Root");
  root.AddComponent<PhysicsBody>(3.0f);
  SceneObject& mid = scene->CreateObject("Mid", &root);
  SceneObject& leaf = scene->CreateObject("Leaf", &mid);
  auto& leafCollider = leaf.AddComponent<Collider>().SetSphere(0.1f);
  auto& rootCollider = root.AddComponent<Collider>().SetSphere(0.2f);
  SceneObject& loose = scene->CreateObject("Loose");
  auto& wall = loose.AddComponent<Collider>().SetBox({1, 1, 1});
  Steps(1);
  EXPECT_EQ(leafCollider.AttachedBody(), &Body(root));
  EXPECT_EQ(rootCollider.AttachedBody(), &Body(root));
  EXPECT_EQ(wall.AttachedBody(), nullptr);
  EXPECT_TRUE(wall.TakesPart());
  // A body that appears in between takes the leaf over.
  auto& midBody = mid.AddComponent<PhysicsBody>(1.0f);
  Steps(1);
  EXPECT_EQ(leafCollider.AttachedBody(), &midBody);
  EXPECT_EQ(rootCollider.AttachedBody(), &Body(root));
}

TEST_F(Bodies, CollidersTakePartOnlyWhileTheirBodyDoes) {
  SceneObject& root = scene->CreateObject("Root");
  auto& rootBody = root.AddComponent<PhysicsBody>(3.0f);
  SceneObject& arm = scene->CreateObject("Arm", &root);
  SceneObject& hand = scene->CreateObject("Hand", &arm);
  auto& handCollider = hand.AddComponent<Collider>().SetSphere(0.1f);
  auto* armBody = &arm.AddComponent<PhysicsBody>(1.0f);
  Steps(1);
  EXPECT_EQ(handCollider.AttachedBody(), armBody);
  armBody->SetEnabled(false);
  Steps(1);
  EXPECT_FALSE(handCollider.TakesPart());  // it still belongs to the arm's (disabled) body
  armBody->SetEnabled(true);
  Steps(1);
  EXPECT_TRUE(handCollider.TakesPart());
  // Destroying the arm takes the hand with it.
  scene->Destroy(arm);
  Steps(1);
  EXPECT_EQ(World().ColliderCount(), 0u);
  EXPECT_EQ(World().BodyCount(), 1u);
  EXPECT_TRUE(rootBody.IsActiveAndEnabled());
}

TEST_F(Bodies, AReEnabledBodyStartsAgainFromItsObjectAtRest) {
  SceneObject& ball = Ball("Ball", {0, 5, 0});
  Simulate(0.5);
  Body(ball).SetEnabled(false);
  ball.GetTransform().SetPosition({2, 5, 0});
  Steps(3);
  EXPECT_EQ(ball.GetTransform().Position(), glm::vec3(2, 5, 0));
  Body(ball).SetEnabled(true);
  Steps(1);
  EXPECT_NEAR(Body(ball).Velocity().y, -9.81f * 0.02f, 1e-4f);
  EXPECT_NEAR(ball.GetTransform().Position().x, 2.0f, 1e-6f);
}

TEST_F(Bodies, InterpolationShowsThePoseBetweenTheLastTwoSteps) {
  SceneObject& ball = Ball("Ball", {0, 10, 0});
  Body(ball).SetInterpolate(true);
  engine.RunFrame(1.0 / 60);  // no step yet
  engine.RunFrame(1.0 / 60);  // one step, 2/3 of the next one owed
  engine.RunFrame(1.0 / 60);  // one more step, 1/3 owed
  float shown = ball.GetTransform().Position().y;
  float simulated = Body(ball).Position().y;
  EXPECT_GT(shown, simulated);  // behind the newest step, on its way down
  float alpha = static_cast<float>((engine.GetTime().GameTime() - engine.GetTime().FixedTime()) / 0.02);
  EXPECT_NEAR(alpha, 0.5f, 1e-4f);
  EXPECT_NEAR(Body(ball).InterpolatedPosition().y, shown, 1e-5f);
  // The next step starts from the simulated pose, not from the one shown.
  engine.RunFrame(0.02);
  EXPECT_LT(Body(ball).Position().y, simulated);
}

TEST_F(Bodies, SwitchingToKinematicStopsPhysicsMovingIt) {
  Floor();
  SceneObject& crate = Box("Crate", {0, 3, 0}, {1, 1, 1});
  Simulate(0.3);
  Body(crate).SetKinematic(true);
  glm::vec3 held = crate.GetTransform().Position();
  Simulate(1.0);
  EXPECT_EQ(crate.GetTransform().Position(), held);
  Body(crate).SetKinematic(false);
  Simulate(1.5);
  EXPECT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.02f);
}

TEST_F(Bodies, ABodyPutToSleepStaysPutUntilSomethingStrikesIt) {
  Floor();
  SceneObject& crate = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 5.0f);
  Simulate(0.2);
  Body(crate).Sleep();
  EXPECT_TRUE(Body(crate).IsSleeping());
  Simulate(0.5);
  EXPECT_TRUE(Body(crate).IsSleeping());
  SceneObject& ball = Ball("Ball", {-2, 0.7f, 0}, 0.2f, 20.0f);
  Steps(1);
  Body(ball).SetVelocity({10, 0, 0});
  Simulate(0.5);
  EXPECT_FALSE(Body(crate).IsSleeping());
  EXPECT_GT(crate.GetTransform().Position().x, 0.1f);
}

TEST_F(Bodies, ADriveHoldsABodyAtItsTargetAgainstGravity) {
  SceneObject& limb = Box("Limb", {0, 2, 0}, {0.1f, 0.4f, 0.1f}, 2.0f);
  glm::vec3 target(0.3f, 2.2f, 0);
  glm::quat turn = EulerDegrees(0, 0, 40);
  for (int i = 0; i < 50; ++i) {
    Body(limb).DriveToward(target, turn, glm::vec3(0), glm::vec3(0), 8.0f, 1.0f);
    Steps(1);
  }
  EXPECT_NEAR(glm::length(Body(limb).Position() - target), 0.0f, 2e-3f);
  EXPECT_GT(std::abs(glm::dot(Body(limb).Rotation(), turn)), 0.9999f);
}

}  // namespace
}  // namespace rb::test
