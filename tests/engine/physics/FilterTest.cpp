/*
 * Checks what decides whether two colliders meet: the layer matrix, layers changed while running,
 * pairs told to ignore each other, and bodies that are kinematic or static. Most tests read the
 * answer from where things end up, since a ball that collides rests one radius above the surface
 * and one that does not falls far below it. Others count recorded contacts. The last test follows
 * a body that changes its layer once it has come to rest.
 */
#include <gtest/gtest.h>

#include "PhysicsTestContext.h"
#include "engine/physics/Physics.h"

namespace rb::test {
namespace {

// Two layers and whether they should collide. In the parameterised test a is the ball's layer and
// b the floor's.
struct Pair {
  int a, b;
  bool collide;
};

TEST(LayerMatrix, TheGamesLayersCollideAsTheGameNeeds) {
  LayerMatrix m;
  const Pair table[] = {
      {Layers::kDefault, Layers::kDefault, true},
      {Layers::kGround, Layers::kPlayer, true},
      {Layers::kGround, Layers::kAi, true},
      {Layers::kGround, Layers::kRagdoll, true},
      {Layers::kGround, Layers::kWeapon, true},
      {Layers::kPlayer, Layers::kAi, true},
      {Layers::kAi, Layers::kAi, true},
      {Layers::kWeapon, Layers::kPlayer, true},
      {Layers::kWeapon, Layers::kAi, true},
      {Layers::kWeapon, Layers::kRagdoll, true},
      {Layers::kRagdoll, Layers::kRagdoll, false},
      {Layers::kPlayer, Layers::kRagdoll, false},
      {Layers::kAi, Layers::kRagdoll, false},
      {Layers::kWeapon, Layers::kWeapon, false},
      {Layers::kGround, Layers::kGround, false},
      {Layers::kUI, Layers::kDefault, false},
      {Layers::kUI, Layers::kUI, false},
      {Layers::kDebris, Layers::kGround, true},
      {Layers::kDebris, Layers::kDefault, true},
      {Layers::kDebris, Layers::kDebris, true},
      {Layers::kDebris, Layers::kRagdoll, false},
      {Layers::kDebris, Layers::kWeapon, false},
      {Layers::kDebris, Layers::kPlayer, false},
      {Layers::kDebris, Layers::kAi, false},
      {Layers::kDebris, 17, false},
      {17, Layers::kGround, true},
  };
  // Each row is tried in both orders, so the table lists a pair once.
  for (const Pair& p : table) {
    EXPECT_EQ(m.Collides(p.a, p.b), p.collide) << Layers::Name(p.a) << " / " << Layers::Name(p.b);
    EXPECT_EQ(m.Collides(p.b, p.a), p.collide) << "symmetric";
  }
  // Layer numbers outside 0 to 31 collide with nothing. An unknown name gives -1, so a layer
  // looked up by a wrong name falls under the same rule.
  EXPECT_FALSE(m.Collides(-1, 0));
  EXPECT_FALSE(m.Collides(0, 32));
  EXPECT_EQ(Layers::FromName("Ragdoll"), Layers::kRagdoll);
  EXPECT_EQ(Layers::FromName("Debris"), Layers::kDebris);
  EXPECT_EQ(Layers::FromName("Nope"), -1);
}

class LayerPairs : public PhysicsTestContext, public ::testing::WithParamInterface<Pair> {};

TEST_P(LayerPairs, ABallOnOneLayerRestsOnAFloorOfAnotherOnlyWhenTheyCollide) {
  Floor(0.0f, GetParam().b);
  SceneObject& ball = Ball("Ball", {0, 0.5f, 0}, 0.25f, 1.0f, GetParam().a);
  Simulate(1.0);
  // A ball that lands rests at its radius, y = 0.25, and one that passes is far below zero after a
  // second, so 0.2 separates the two outcomes.
  EXPECT_EQ(ball.GetTransform().Position().y > 0.2f, GetParam().collide);
}

INSTANTIATE_TEST_SUITE_P(
    Physics, LayerPairs,
    ::testing::Values(Pair{Layers::kRagdoll, Layers::kGround, true}, Pair{Layers::kRagdoll, Layers::kPlayer, false},
                      Pair{Layers::kWeapon, Layers::kWeapon, false}, Pair{Layers::kUI, Layers::kGround, false},
                      Pair{Layers::kDebris, Layers::kGround, true}, Pair{Layers::kDebris, Layers::kRagdoll, false},
                      Pair{Layers::kAi, Layers::kPlayer, true}));

using Filtering = PhysicsTestContext;

TEST_F(Filtering, ChangingTheMatrixOrALayerAtRunTimeReachesPairsAlreadyTouching) {
  Floor();
  SceneObject& a = Ball("A", {0, 0.25f, 0});
  SceneObject& b = Ball("B", {2, 0.25f, 0});
  Simulate(0.5);
  // Both balls already rest on the floor, so the change has to reach touching pairs as well as new
  // ones. Only Default against Ground is switched off: A falls, while B, moved to Ragdoll, is held
  // by a different entry of the matrix.
  World().SetLayerCollision(Layers::kDefault, Layers::kGround, false);
  b.SetLayer(Layers::kRagdoll);
  Simulate(0.5);
  EXPECT_LT(a.GetTransform().Position().y, -0.5f);
  EXPECT_NEAR(b.GetTransform().Position().y, 0.25f, 0.02f);
}

TEST_F(Filtering, EachChildOfACompoundCollidesByItsOwnLayer) {
  // A fighter-like body: its capsule part on Ai, a weapon part on Weapon. Limbs pass the capsule
  // but are stopped by the weapon.
  SceneObject& holder = scene->CreateObject("Holder");
  holder.SetLayer(Layers::kAi);
  // Kinematic, so the holder stays at y = 0 with no floor under it. Both of its boxes are 0.2 high
  // with their tops at y = 0.1, and a ball of radius 0.2 stopped by one rests at 0.3.
  holder.AddComponent<PhysicsBody>(10.0f).SetKinematic(true);
  holder.AddComponent<Collider>().SetBox({1, 0.2f, 1});
  SceneObject& weapon = scene->CreateObject("Weapon", &holder);
  weapon.SetLayer(Layers::kWeapon);
  weapon.GetTransform().SetLocalPosition({3, 0, 0});
  weapon.AddComponent<Collider>().SetBox({1, 0.2f, 1});
  SceneObject& overCapsule = Ball("OverCapsule", {0, 0.5f, 0}, 0.2f, 1.0f, Layers::kRagdoll);
  SceneObject& overWeapon = Ball("OverWeapon", {3, 0.5f, 0}, 0.2f, 1.0f, Layers::kRagdoll);
  auto& rec = Record(overWeapon);
  Simulate(1.0);
  EXPECT_LT(overCapsule.GetTransform().Position().y, -1.0f);
  EXPECT_NEAR(overWeapon.GetTransform().Position().y, 0.3f, 0.03f);
  ASSERT_EQ(rec.seen.size(), 1u);
  EXPECT_EQ(rec.seen[0].other, "Weapon");
}

TEST_F(Filtering, AnIgnoredPairPassesThroughUntilItIsNoLongerIgnored) {
  Floor();
  SceneObject& low = Ball("Low", {0, 0.25f, 0});
  // Two radii of 0.25 make the centres 0.5 apart, so High starts just resting on Low.
  SceneObject& high = Ball("High", {0, 0.75f, 0});
  Simulate(0.5);  // stacked
  ASSERT_GT(high.GetTransform().Position().y, 0.7f);
  Physics::IgnoreCollision(*low.GetComponent<Collider>(), *high.GetComponent<Collider>());
  EXPECT_TRUE(World().IsIgnoringCollision(*low.GetComponent<Collider>(), *high.GetComponent<Collider>()));
  Simulate(0.5);
  EXPECT_NEAR(high.GetTransform().Position().y, 0.25f, 0.02f);  // sank into the other, down to the floor
  Physics::IgnoreCollision(*low.GetComponent<Collider>(), *high.GetComponent<Collider>(), false);
  Simulate(0.5);
  // The balls shared almost the same spot, so contact has to drive them apart again. Their full
  // distance is 0.5, and 0.45 leaves room for a little overlap.
  EXPECT_GT(glm::length(high.GetTransform().Position() - low.GetTransform().Position()), 0.45f);  // pushed apart
}

TEST_F(Filtering, ACollidersNeverCreatedCanBeIgnoredAndLaterWokenOrDestroyed) {
  // A dead fighter's spare weapons, built inactive, are told to ignore its dropped blade.
  Floor();
  SceneObject& ball = Ball("Ball", {0, 0.25f, 0});
  // Makes an inactive ball above the first one and has the two ignore each other while the new
  // collider does not yet exist in the world. The ignoring must be kept until the object is woken,
  // or dropped if it is destroyed first.
  auto hidden = [&](const std::string& name) -> SceneObject& {
    scene->BeginBuild();  // built inactive: none of its parts is created
    SceneObject& o = scene->CreateObject(name);
    o.SetActive(false);
    o.GetTransform().SetPosition({0, 0.75f, 0});
    o.AddComponent<PhysicsBody>(1.0f);
    o.AddComponent<Collider>().SetSphere(0.25f);
    scene->EndBuild();
    Physics::IgnoreCollision(*ball.GetComponent<Collider>(), *o.GetComponent<Collider>());
    return o;
  };
  SceneObject& woken = hidden("Woken");
  SceneObject& gone = hidden("Gone");
  woken.GetComponent<Collider>()->SetSphere(0.2f);  // a change before it exists
  woken.SetActive(true);
  Simulate(0.5);
  // A height of 0.2 shows two things at once: the radius set while inactive was used, and the
  // ignored ball did not hold it up, which would have left it near 0.7.
  EXPECT_NEAR(woken.GetTransform().Position().y, 0.2f, 0.02f) << "it sank through the ignored ball";
  // Destroyed without ever being created, it gives back what the ignoring recorded (the sanitizer
  // build finds a record left pointing at it when the world goes).
  scene->Destroy(gone);
  Steps(2);
  // The floor, the ball and the woken one; the destroyed object leaves nothing behind.
  EXPECT_EQ(World().ColliderCount(), 3u);
}

// The limb has no offset from its root, so the two spheres coincide and would report a touch in
// the first steps if they were not ignored.
TEST_F(Filtering, PartsOfOneFighterNeverTouchEachOtherButTouchOthers) {
  auto fighter = [&](const std::string& name, float x) -> SceneObject& {
    SceneObject& root = scene->CreateObject(name);
    root.GetTransform().SetPosition({x, 1, 0});
    root.AddComponent<PhysicsBody>(5.0f).SetUseGravity(false);
    root.AddComponent<Collider>().SetSphere(0.3f);
    SceneObject& limb = scene->CreateObject(name + "Limb", &root);
    limb.AddComponent<PhysicsBody>(1.0f).SetUseGravity(false);
    limb.AddComponent<Collider>().SetSphere(0.3f);  // overlapping its own root
    // Called after both colliders are added, so the whole fighter is covered.
    Physics::IgnoreCollisionWithin(root);
    return root;
  };
  SceneObject& a = fighter("A", 0.0f);
  // At 0.55 apart, spheres of radius 0.3 overlap by 0.05, so the two fighters touch without having
  // to move.
  fighter("B", 0.55f);
  auto& rec = Record(*a.FindChild("ALimb"));
  Steps(3);
  EXPECT_EQ(rec.CountWith("A"), 0);
  EXPECT_GT(rec.CountWith("B") + rec.CountWith("BLimb"), 0);
  // A collider added later under the root joins its group.
  SceneObject& late = scene->CreateObject("ALate", &a);
  // It sits at the centre of A, inside the limb's sphere, and no second call to ignore is made for
  // it.
  late.AddComponent<Collider>().SetSphere(0.2f);
  auto& lateRec = Record(late);
  Steps(3);
  EXPECT_EQ(lateRec.CountWith("ALimb"), 0);
}

TEST_F(Filtering, KinematicAndStaticThingsMakeNoContacts) {
  Floor();
  // The underside is at y = -0.1, sunk into the floor, so a dynamic box here would report a
  // contact at once.
  SceneObject& paddle = Box("Paddle", {0, 0.4f, 0}, {1, 1, 1});
  Body(paddle).SetKinematic(true);
  auto& rec = Record(paddle);
  Simulate(0.5);
  EXPECT_TRUE(rec.seen.empty());
}

}  // namespace
}  // namespace rb::test

namespace rb::test {
namespace {

// A loose thing falls on its own layer, then, once it has lain still a moment, moves to its rest layer;
// one kept moving stays where it was until its deadline, if it has one.
TEST_F(PhysicsTestContext, ABodyTakesItsRestLayerOnceItHasLainStillOrAtItsDeadline) {
  // One run: whether the box is pushed in each step, the deadline it is given, and whether it
  // should have changed layer by the end. A deadline of 1e30 lies beyond any run.
  struct Case {
    const char* name;
    bool kept;
    float deadline;
    bool moved;
  };
  const Case cases[] = {
      {"left alone", false, 1e30f, true},
      {"kept moving", true, 1e30f, false},
      {"kept moving past its deadline", true, 2.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.Scenes().LoadNow("Physics");
    // Loading replaces the scene, so the pointer must be fetched again before anything is built.
    // Each case then starts without the box of the one before.
    scene = engine.CurrentScene();
    Floor();
    SceneObject& box = Box("Loose", {0, 1.0f, 0}, {0.3f, 0.1f, 0.3f}, 1.0f, Layers::kWeapon);
    Body(box).SetLayerAtRest(Layers::kDebris, c.deadline);
    Steps(10);  // still falling
    EXPECT_EQ(box.Layer(), Layers::kWeapon);
    // Together with the ten steps above this makes 3.2 s, which is past the 2 s deadline of the
    // last case.
    for (int i = 0; i < 150; ++i) {
      if (c.kept) Body(box).SetVelocity({2, 0, 0});
      Steps(1);
    }
    EXPECT_EQ(box.Layer(), c.moved ? Layers::kDebris : Layers::kWeapon);
    // The rest layer is used once: after the move it reads -1, and until then it keeps the layer
    // that was asked for.
    EXPECT_EQ(Body(box).LayerAtRest(), c.moved ? -1 : Layers::kDebris);
  }
}

}  // namespace
}  // namespace rb::test
