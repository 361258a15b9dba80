/*
 * Runs small scenes through the physics world and checks the contact-begin reports that come out:
 * how many, to which side, and with what points and normals. A test builds its objects, attaches
 * recorders before stepping, advances whole physics steps, then reads what each recorder saw. A
 * recorder hears only its own object's side of a touch, so both sides need one when both are
 * checked. The last tests drive a thin blade over or into a body within one step and check the
 * contacts found by sweeping.
 */
#include <gtest/gtest.h>

#include "PhysicsTestContext.h"

namespace rb::test {
namespace {

using ContactBegin = PhysicsTestContext;

TEST_F(ContactBegin, ARestingPairBeginsOnceAndAgainAfterItSeparates) {
  Floor();
  // The ball has the default radius of 0.25, so it starts 0.35 above the floor and its first begin
  // comes from a real landing.
  SceneObject& ball = Ball("Ball", {0, 0.6f, 0});
  auto& rec = Record(ball);
  Simulate(2.0);  // lands and rests
  EXPECT_EQ(rec.CountWith("Floor"), 1);
  Body(ball).SetVelocity({0, 4, 0});  // up and down again
  Simulate(2.0);
  EXPECT_EQ(rec.CountWith("Floor"), 2);
}

TEST_F(ContactBegin, ABoxSlidingAlongTheFloorKeepsItsOneBegin) {
  // Bullet's manifolds lose and regain points of a sliding pair; that is no new touch.
  Floor().GetComponent<Collider>()->SetMaterial(0.0f, 0.0f);
  SceneObject& box = Box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 5.0f);
  // With no friction on either side only the velocities set below move the box, apart from gravity
  // and the floor's push.
  box.GetComponent<Collider>()->SetMaterial(0.0f, 0.0f);
  auto& rec = Record(box);
  Simulate(0.5);
  for (int i = 0; i < 100; ++i) {
    // The vertical speed is passed through unchanged, so gravity and the floor keep acting on the
    // box. At 3 m/s, 100 steps of 0.02 s cover about 6 m, well inside the 40 m floor, while the
    // spin keeps changing which corners carry the box.
    Body(box).SetVelocity({3, Body(box).Velocity().y, 1});
    Body(box).SetAngularVelocity({0, 2, 0});
    Steps(1);
  }
  EXPECT_GT(box.GetTransform().Position().x, 4.0f);
  EXPECT_EQ(rec.CountWith("Floor"), 1);
}

TEST_F(ContactBegin, BothSidesHearWithEveryPointOnTheOthersSurfaceAndTheNormalTowardThemselves) {
  SceneObject& floor = Floor();
  auto& floorRec = Record(floor);
  // A 1 m box centred at y = 0.5 has its underside exactly on the floor's top, so the pair touches
  // without a fall.
  SceneObject& box = Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  auto& boxRec = Record(box);
  Steps(3);
  ASSERT_EQ(boxRec.seen.size(), 1u);
  ASSERT_EQ(floorRec.seen.size(), 1u);
  const auto& b = boxRec.seen[0];
  EXPECT_EQ(b.collider, "Crate");
  EXPECT_EQ(b.other, "Floor");
  EXPECT_EQ(b.otherBody, "");  // static
  EXPECT_EQ(floorRec.seen[0].otherBody, "Crate");
  ASSERT_EQ(b.points.size(), 4u);  // one per corner of the face
  ASSERT_EQ(floorRec.seen[0].points.size(), 4u);
  // The two lists share an index only to save a loop. Each side is compared with fixed values and
  // never with the other, so their points may come in different orders.
  for (std::size_t i = 0; i < 4; ++i) {
    const ContactPoint& p = b.points[i];
    EXPECT_NEAR(p.position.y, 0.0f, 0.01f);
    EXPECT_NEAR(std::abs(p.position.x), 0.5f, 0.02f);
    EXPECT_NEAR(std::abs(p.position.z), 0.5f, 0.02f);
    EXPECT_NEAR(p.normal.y, 1.0f, 1e-4f);  // from the floor up toward the box
    EXPECT_LE(p.separation, PhysicsWorld::kTouchDistance);
    const ContactPoint& q = floorRec.seen[0].points[i];
    EXPECT_NEAR(q.normal.y, -1.0f, 1e-4f);
    EXPECT_NEAR(q.position.y, 0.0f, 0.01f);
  }
}

TEST_F(ContactBegin, ASphereTouchesAtTheFootOfItsCentre) {
  Floor();
  // The centre is one radius above the floor, so the ball starts touching. It stands away from the
  // origin so that a point given in local space would fail the checks on x and z.
  SceneObject& ball = Ball("Ball", {1.5f, 0.25f, -2.0f}, 0.25f);
  auto& rec = Record(ball);
  Steps(2);
  ASSERT_EQ(rec.seen.size(), 1u);
  ASSERT_EQ(rec.seen[0].points.size(), 1u);  // Bullet's extra points for a new pair fall on one spot
  glm::vec3 p = rec.seen[0].points[0].position;
  EXPECT_NEAR(p.x, 1.5f, 1e-3f);
  EXPECT_NEAR(p.y, 0.0f, 0.01f);
  EXPECT_NEAR(p.z, -2.0f, 1e-3f);
}

TEST_F(ContactBegin, ADisabledColliderTakesNoPartAndReportsNothing) {
  SceneObject& floor = Floor();
  auto& floorRec = Record(floor);
  SceneObject& ball = Ball("Ball", {0, 0.3f, 0});
  auto& rec = Record(ball);
  // Switched off before the first step, so no touch exists yet that could be reported. The ball
  // starts only 0.05 above the floor and would land almost at once otherwise.
  floor.GetComponent<Collider>()->SetEnabled(false);
  Simulate(0.5);
  EXPECT_LT(ball.GetTransform().Position().y, -0.5f);  // fell through
  EXPECT_TRUE(rec.seen.empty());
  EXPECT_TRUE(floorRec.seen.empty());
  EXPECT_FALSE(floor.GetComponent<Collider>()->TakesPart());
}

TEST_F(ContactBegin, SwitchingAColliderOffAndOnWhileTouchingBeginsAgain) {
  Floor();
  SceneObject& ball = Ball("Ball", {0, 0.25f, 0});
  auto& rec = Record(ball);
  Simulate(0.5);
  ASSERT_EQ(rec.seen.size(), 1u);
  ball.GetComponent<Collider>()->SetEnabled(false);
  // No step runs between off and on, yet the touch must count as new: the list grows from one
  // entry to two.
  ball.GetComponent<Collider>()->SetEnabled(true);
  Steps(2);
  EXPECT_EQ(rec.seen.size(), 2u);
}

TEST_F(ContactBegin, AColliderSwitchedOffByTheFirstHandlerIsNotReportedToItsOwnSide) {
  SceneObject& floor = Floor();  // created first, so it hears first
  SceneObject& ball = Ball("Ball", {0, 0.25f, 0});
  auto& ballRec = Record(ball);
  // Seen from the floor, c.other is the ball's collider. The recorder stores its own entry before
  // calling this handler, so only the report still due to the ball's side is affected.
  Record(floor).onContact = [&](const Contact& c) { c.other->SetEnabled(false); };
  Steps(2);
  EXPECT_TRUE(ballRec.seen.empty());
}

TEST_F(ContactBegin, CompoundChildrenReportTheirOwnContacts) {
  Floor();
  SceneObject& holder = Ball("Holder", {0, 0.25f, 0}, 0.25f, 2.0f);
  SceneObject& blade = scene->CreateObject("Blade", &holder);
  // The blade lands at (1, 0.25, 0) in the world. Its box is 0.5 high, so its underside is at y =
  // 0, level with the foot of the holder's ball, and both touch the floor from the start.
  blade.GetTransform().SetLocalPosition({1.0f, 0, 0});
  blade.AddComponent<Collider>().SetBox({0.6f, 0.5f, 0.1f});
  auto& holderRec = Record(holder);
  auto& bladeRec = Record(blade);
  Steps(3);
  EXPECT_EQ(blade.GetComponent<Collider>()->AttachedBody(), &Body(holder));
  ASSERT_EQ(holderRec.seen.size(), 1u);
  ASSERT_EQ(bladeRec.seen.size(), 1u);
  EXPECT_EQ(holderRec.seen[0].collider, "Holder");
  EXPECT_EQ(bladeRec.seen[0].collider, "Blade");
  // The blade is 0.6 wide, so its points lie within 0.3 of x = 1; the extra 0.01 is slack.
  for (const auto& p : bladeRec.seen[0].points) EXPECT_NEAR(p.position.x, 1.0f, 0.31f);  // under the blade
  // Something dropped on the blade hears the blade, owned by the holder's body.
  SceneObject& pebble = Ball("Pebble", {1.0f, 0.8f, 0}, 0.05f, 0.1f);
  auto& pebbleRec = Record(pebble);
  Simulate(0.5);
  // The pebble may bounce and begin again, so only its first report is fixed.
  ASSERT_GE(pebbleRec.seen.size(), 1u);
  EXPECT_EQ(pebbleRec.seen[0].other, "Blade");
  EXPECT_EQ(pebbleRec.seen[0].otherBody, "Holder");
}

// One setting of the blade's collider and the number of begins that both the blade and the target
// must then hear.
struct BladeCase {
  bool continuous;
  int expectedBegins;
};
class FastBlade : public PhysicsTestContext, public ::testing::WithParamInterface<BladeCase> {};

TEST_P(FastBlade, ThroughABodyInOneStepIsCaughtOnlyWhenContinuous) {
  Floor();
  SceneObject& target = scene->CreateObject("Target");
  target.SetLayer(Layers::kAi);
  target.GetTransform().SetPosition({0, 0, 0});
  auto& body = target.AddComponent<PhysicsBody>(70.0f);
  body.SetFreezeRotation(true);
  target.AddComponent<Collider>().SetCapsule(0.3f, 1.8f, Axis::Y, {0, 0.9f, 0});
  auto& targetRec = Record(target);
  // 60 m/s: 1.2 m a step, twice the body's width; its steps end at x = -0.4 and 0.8, clear of the body.
  SceneObject& blade = Box("Blade", {-1.6f, 1.2f, 0}, {0.02f, 0.6f, 0.3f}, 1.0f, Layers::kWeapon);
  Body(blade).SetUseGravity(false);
  blade.GetComponent<Collider>()->SetContinuous(GetParam().continuous);
  auto& bladeRec = Record(blade);
  // Without gravity the blade hangs still for this step, so the flight starts from x = -1.6.
  Steps(1);
  Body(blade).SetVelocity({60, 0, 0});
  Steps(4);
  // Holds for both cases: the swept contact reports the body but does not stop the blade, which
  // must still come out on the far side.
  ASSERT_GT(blade.GetTransform().Position().x, 1.5f);
  EXPECT_EQ(bladeRec.CountWith("Target"), GetParam().expectedBegins);
  EXPECT_EQ(targetRec.CountWith("Blade"), GetParam().expectedBegins);
  if (GetParam().expectedBegins > 0) {
    const auto& seen = bladeRec.seen.back();
    EXPECT_TRUE(seen.swept);
    EXPECT_EQ(seen.otherBody, "Target");
    ASSERT_FALSE(seen.points.empty());
    EXPECT_NEAR(seen.points[0].normal.x, -1.0f, 0.3f);  // from the body back toward the blade
  }
}

INSTANTIATE_TEST_SUITE_P(Physics, FastBlade, ::testing::Values(BladeCase{false, 0}, BladeCase{true, 1}));

TEST_F(ContactBegin, ABladeThatEndsItsSweepInsideTheBodyBeginsOnce) {
  Floor();
  SceneObject& target = Box("Target", {0, 0.5f, 0}, {0.6f, 1.0f, 0.6f}, 70.0f, Layers::kAi);
  Body(target).SetFreezeRotation(true);
  SceneObject& blade = Box("Blade", {-1.0f, 0.6f, 0}, {0.02f, 0.3f, 0.3f}, 0.5f, Layers::kWeapon);
  Body(blade).SetUseGravity(false);
  blade.GetComponent<Collider>()->SetContinuous(true);
  auto& rec = Record(blade);
  Steps(1);
  // One step carries the blade from x = -1.0 to about -0.1, inside a target that spans -0.3 to
  // 0.3. The sweep reports the touch first, and the ordinary overlap in the following steps must
  // not report it again.
  Body(blade).SetVelocity({45, 0, 0});  // 0.9 m a step: swept into the body, then touching it
  Steps(1);
  Body(blade).SetVelocity({0, 0, 0});
  Steps(5);
  EXPECT_EQ(rec.CountWith("Target"), 1);
}

}  // namespace
}  // namespace rb::test
