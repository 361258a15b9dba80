/*
 * Asks the physics world what rays, swept spheres and overlap volumes find, and checks the
 * collider, body, distance and order that come back. The tests share one arena of a floor, a wall,
 * and a fighter carrying a sword as part of its body. Most expected distances follow from the
 * sizes and places given there, so changing the arena means working them out again.
 */
#include <gtest/gtest.h>

#include <functional>

#include "PhysicsTestContext.h"
#include "engine/physics/Physics.h"

namespace rb::test {
namespace {

class Queries : public PhysicsTestContext {
 protected:
  void SetUp() override {
    // The base builds the scene, so it has to run before anything is added to it.
    PhysicsTestContext::SetUp();
    Floor();
    SceneObject& wall = scene->CreateObject("Wall");
    wall.SetLayer(Layers::kGround);
    wall.GetTransform().SetPosition({0, 1, 5});
    // Centred at z = 5 and 0.2 thick, the wall has its near face at z = 4.9.
    wall.AddComponent<Collider>().SetBox({4, 2, 0.2f});
    SceneObject& fighter = scene->CreateObject("Fighter");
    fighter.SetLayer(Layers::kAi);
    fighter.GetTransform().SetPosition({0, 0, 2});
    fighter.AddComponent<PhysicsBody>(70.0f).SetKinematic(true);
    fighter.AddComponent<Collider>().SetCapsule(0.3f, 1.8f, Axis::Y, {0, 0.9f, 0});
    SceneObject& sword = scene->CreateObject("Sword", &fighter);
    sword.SetLayer(Layers::kWeapon);
    sword.GetTransform().SetLocalPosition({1.0f, 1.0f, 0});
    // With no body of its own the sword belongs to the fighter's. In the world it lies at (1, 1,
    // 2) and spans x from 0.6 to 1.4.
    sword.AddComponent<Collider>().SetBox({0.8f, 0.05f, 0.05f});
  }
};

TEST_F(Queries, ARayHitsTheNearestColliderOnTheLayersAskedFor) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(*scene, {0, 1, 0}, {0, 0, 1}, 20.0f, hit));
  EXPECT_EQ(hit.collider->Object().Name(), "Fighter");
  EXPECT_EQ(hit.body, scene->Find("Fighter")->GetComponent<PhysicsBody>());
  // The capsule stands at z = 2 with a radius of 0.3, so its near side is 1.7 from the ray's
  // start.
  EXPECT_NEAR(hit.distance, 1.7f, 1e-3f);
  EXPECT_NEAR(hit.point.z, 1.7f, 1e-3f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
  ASSERT_TRUE(Physics::Raycast(*scene, {0, 1, 0}, {0, 0, 1}, 20.0f, hit, Layers::Bit(Layers::kGround)));
  EXPECT_EQ(hit.collider->Object().Name(), "Wall");
  EXPECT_EQ(hit.body, nullptr);
  EXPECT_NEAR(hit.distance, 4.9f, 1e-3f);
  EXPECT_FALSE(Physics::Raycast(*scene, {0, 1, 0}, {0, 0, 1}, 1.0f, hit));   // too short
  EXPECT_FALSE(Physics::Raycast(*scene, {0, 1, 0}, {0, 0, 0}, 10.0f, hit));  // no direction
}

TEST_F(Queries, ARayTellsTheChildrenOfACompoundApart) {
  RaycastHit hit;
  // The ray comes down at x = 1, outside the capsule's radius, so of the fighter's two parts only
  // the sword is in its way.
  ASSERT_TRUE(Physics::Raycast(*scene, {1.0f, 3, 2}, {0, -1, 0}, 5.0f, hit));
  EXPECT_EQ(hit.collider->Object().Name(), "Sword");
  EXPECT_EQ(hit.body->Object().Name(), "Fighter");
  // Asking for the capsule's layer only, the ray passes the sword and reaches the floor.
  ASSERT_TRUE(Physics::Raycast(*scene, {1.0f, 3, 2}, {0, -1, 0}, 5.0f, hit,
                               Layers::Bit(Layers::kAi) | Layers::Bit(Layers::kGround)));
  EXPECT_EQ(hit.collider->Object().Name(), "Floor");
}

TEST_F(Queries, ADisabledColliderIsInvisibleToQueries) {
  scene->Find("Fighter")->GetComponent<Collider>()->SetEnabled(false);
  RaycastHit hit;
  // No step has run since the collider was switched off, so queries must respect the change
  // immediately.
  ASSERT_TRUE(Physics::Raycast(*scene, {0, 1, 0}, {0, 0, 1}, 20.0f, hit));
  EXPECT_EQ(hit.collider->Object().Name(), "Wall");
}

// The world refreshes the bounds of moving things only: a sleeping body that game code moves, teleports
// or places again is found where it went, and the scenery moved by hand too.
TEST_F(Queries, ABodyAsleepOrAStaticMovedByHandIsFoundWhereItWent) {
  SceneObject& ball = Ball("Ball", {-3, 0.25f, 0});
  Simulate(3.0);
  // The ball must be asleep before each move; an awake one would have its bounds refreshed anyway
  // and the test would prove nothing.
  ASSERT_TRUE(Body(ball).IsSleeping());
  // Two ways to move the same body: through its object's transform and through the body itself.
  const std::function<void()> moves[] = {
      [&] {
        ball.GetTransform().SetPosition({-3, 0.25f, -3});
      },
      [&] {
        Body(ball).Teleport({3, 0.25f, -3}, glm::quat(1, 0, 0, 0));
      },
  };
  for (const auto& move : moves) {
    move();
    Steps(1);
    const glm::vec3 at = Body(ball).Position();
    RaycastHit hit;
    // The ray starts 2 above the ball's new place and reaches 1 below it, so stale bounds would
    // make it miss.
    ASSERT_TRUE(Physics::Raycast(*scene, at + glm::vec3(0, 2, 0), {0, -1, 0}, 3.0f, hit));
    EXPECT_EQ(hit.collider->Object().Name(), "Ball");
    Simulate(3.0);  // asleep again
  }
  SceneObject& wall = *scene->Find("Wall");
  wall.GetTransform().SetPosition({0, 1, -8});
  Steps(1);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(*scene, {0, 1, 0}, {0, 0, -1}, 20.0f, hit));
  EXPECT_EQ(hit.collider->Object().Name(), "Wall");
}

TEST_F(Queries, ASphereCastStopsWhereTheSphereFirstTouches) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::SphereCast(*scene, {0, 1, 0}, 0.25f, {0, 0, 1}, 20.0f, hit));
  EXPECT_EQ(hit.collider->Object().Name(), "Fighter");
  // The sphere touches when its own radius meets the capsule's: 2 - 0.3 - 0.25 = 1.45.
  EXPECT_NEAR(hit.distance, 1.45f, 0.02f);
}

TEST_F(Queries, OverlapsListEveryColliderInsideInCreationOrder) {
  auto names = [](const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (auto* c : cs) out.push_back(c->Object().Name());
    return out;
  };
  // The sphere's centre is 0.5 from the capsule's axis and 0.1 from the sword's near end, but 1
  // above the floor, beyond its radius of 0.6.
  EXPECT_EQ(names(Physics::OverlapSphere(*scene, {0.5f, 1, 2}, 0.6f)), (std::vector<std::string>{"Fighter", "Sword"}));
  EXPECT_EQ(names(Physics::OverlapSphere(*scene, {0.5f, 1, 2}, 0.6f, Layers::Bit(Layers::kWeapon))),
            (std::vector<std::string>{"Sword"}));
  // The wall was created before the fighter, so it is listed first although the capsule starts
  // inside the fighter. The floor is 0.5 below the capsule's axis and the sword also lies out of
  // its reach.
  EXPECT_EQ(names(Physics::OverlapCapsule(*scene, {0, 0.5f, 2}, {0, 0.5f, 5}, 0.3f)),
            (std::vector<std::string>{"Wall", "Fighter"}));
  EXPECT_TRUE(Physics::OverlapSphere(*scene, {10, 5, 10}, 1.0f).empty());
}

}  // namespace
}  // namespace rb::test
