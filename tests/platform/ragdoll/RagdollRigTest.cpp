/*
 * Checks the ragdoll rig from its construction to its end on the floor. Limb bodies follow the
 * posed bones while the fighter is animated, hang on weak muscles in falling mode and go limp in
 * sleep mode. Most tests let the rig settle, change a pose, a velocity or the mode, simulate on
 * and then measure the limb bodies against positions or angles worked out separately. Tests about
 * the muscles switch gravity off so that it cannot disturb the angle. The remaining ones cover pin
 * overrides, the delayed switching off of the animator, and rigs that are disabled or lack their
 * bones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "ArenaContext.h"
#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/physics/Layers.h"

namespace rb::test {
namespace {

// Lowest point of a limb's collider, from the limb body's simulated pose.
float LowestPoint(const RagdollRig& rig, Bone bone) {
  const PhysicsBody& body = *rig.Limb(bone);
  const Collider& c = *rig.LimbCollider(bone);
  glm::vec3 p = body.Position();
  glm::quat r = body.Rotation();
  // The collider's centre is local to the body, so it is turned with the body before being added.
  glm::vec3 centre = p + r * c.Center();
  if (c.Shape() == ColliderShape::Sphere) return centre.y - c.Radius();
  glm::vec3 axis(0.0f);
  axis[static_cast<int>(c.Direction())] = 1.0f;
  // The height includes both round caps, so the cap centres lie half the height less the radius
  // from the middle. A height of 0.4 with radius 0.05 gives 0.15. The clamp treats a capsule
  // shorter than its two caps as a sphere.
  glm::vec3 half = r * axis * std::max(0.0f, c.Height() * 0.5f - c.Radius());
  // Either end may be the lower one, depending on how the limb lies.
  return std::min(centre.y + half.y, centre.y - half.y) - c.Radius();
}

// How far a limb's joint has come away from where its parent limb holds it.
float JointGap(const RagdollRig& rig, Bone bone) {
  const BoneInfo& info = InfoOf(bone);
  // A bone without a parent has no joint that could open.
  if (info.parent < 0) return 0.0f;
  const PhysicsBody& child = *rig.Limb(bone);
  const PhysicsBody& parent = *rig.Limb(static_cast<Bone>(info.parent));
  // The bone's local position is its joint in the parent's frame, so carrying it through the
  // parent's simulated pose gives the place where the child should be.
  glm::vec3 held = parent.Position() + parent.Rotation() * rig.BoneObject(bone)->GetTransform().LocalPosition();
  return glm::length(child.Position() - held);
}

// The rest pose's world position of every bone of a fighter standing at `root`, facing +Z.
std::array<glm::vec3, kBoneCount> RestPose(glm::vec3 root) {
  std::array<glm::vec3, kBoneCount> out{};
  // Each parent must come before its children in kBones, because its entry is read here as already
  // filled. A child listed first would be measured from the origin. The offsets are summed without
  // rotation, which holds for an unturned fighter.
  for (std::size_t i = 0; i < kBoneCount; ++i)
    out[i] = (kBones[i].parent < 0 ? root : out[static_cast<std::size_t>(kBones[i].parent)]) + kBones[i].restOffset;
  return out;
}

using Ragdoll = ArenaContext;

TEST_F(Ragdoll, EveryBoneGetsALimbOnTheRagdollLayerJoinedToItsParent) {
  SceneObject& f = Spawn();
  RagdollRig& rig = Rig(f);
  ASSERT_TRUE(rig.Built());
  float mass = 0.0f;
  int hinges = 0, joints = 0;
  for (std::size_t i = 0; i < kBoneCount; ++i) {
    Bone b = static_cast<Bone>(i);
    ASSERT_NE(rig.Limb(b), nullptr);
    EXPECT_EQ(rig.BoneObject(b)->Layer(), Layers::kRagdoll);
    EXPECT_EQ(rig.LimbCollider(b)->Object().Name(), kBones[i].name);
    mass += rig.Limb(b)->Mass();
    // The bone without a parent carries no joint, which is why the count below is one less than
    // the number of bones and why the parent index is read inside this branch.
    if (auto* j = rig.BoneObject(b)->GetComponent<Joint>()) {
      ++joints;
      hinges += j->type == JointType::Hinge ? 1 : 0;
      EXPECT_EQ(j->connectedBody.Get(), rig.Limb(static_cast<Bone>(kBones[i].parent)));
    }
  }
  EXPECT_NEAR(mass, rig.totalMass, 1e-3f);
  EXPECT_EQ(joints, static_cast<int>(kBoneCount) - 1);
  EXPECT_EQ(hinges, 8);  // elbows, wrists, knees and ankles
  Simulate(0.1);
  Collider* sword = f.FindDescendant("Sword")->GetComponent<Collider>();
  // The sword's collider is switched on here so that its attachment can be checked: it must belong
  // to the hand's body and add none of its own.
  sword->SetEnabled(true);
  Simulate(0.1);
  EXPECT_EQ(sword->AttachedBody(), rig.Limb(Bone::HandR));
  // 18 bodies: the capsule and the limbs; the sword is a child of the hand's.
  EXPECT_EQ(World().BodyCount(), kBoneCount + 1);
}

TEST_F(Ragdoll, ALivingFighterStandsOnItsCapsuleWithItsLimbsOnThePose) {
  SceneObject& f = Spawn({1, 0, 2});
  Simulate(2.0);
  RagdollRig& rig = Rig(f);
  EXPECT_NEAR(f.GetTransform().Position().y, 0.0f, 0.01f);
  auto rest = RestPose({1, 0, 2});
  for (std::size_t i = 0; i < kBoneCount; ++i)
    EXPECT_LT(glm::length(rig.Limb(static_cast<Bone>(i))->Position() - rest[i]), 0.01f) << kBones[i].name;
  // The bones show the limbs: still the rest pose.
  EXPECT_LT(glm::length(rig.BoneObject(Bone::HandL)->GetTransform().Position() - rest[IndexOf(Bone::HandL)]), 0.01f);
}

TEST_F(Ragdoll, LimbsFollowABonePosedByHandAndCarryTheChildrenAlong) {
  SceneObject& f = Spawn();
  RagdollRig& rig = Rig(f);
  Simulate(0.2);
  // Upper arm swung forward and level: the hand's limb ends up in front of the shoulder.
  rig.BoneObject(Bone::UpperArmR)
      ->GetTransform()
      .SetLocalRotation(glm::angleAxis(-glm::half_pi<float>(), glm::vec3(1, 0, 0)));
  Simulate(1.0);
  glm::vec3 shoulder = RestPose({0, 0, 0})[IndexOf(Bone::UpperArmR)];
  // The arm hangs along -Y at rest, and a turn of -90 degrees about X carries -Y to +Z. The two
  // arm lengths therefore add up forward, putting the hand 0.53 m in front of the shoulder.
  glm::vec3 expected = shoulder + glm::vec3(0, 0, 0.28f + 0.25f);
  EXPECT_LT(glm::length(rig.Limb(Bone::HandR)->Position() - expected), 0.03f);
  EXPECT_LT(glm::length(rig.BoneObject(Bone::HandR)->GetTransform().Position() - expected), 0.03f);
}

TEST_F(Ragdoll, ABlowMakesALivingLimbWobbleAndTheSpringBringsItBack) {
  SceneObject& f = Spawn();
  RagdollRig& rig = Rig(f);
  Simulate(0.5);
  glm::vec3 rest = rig.Limb(Bone::Head)->Position();
  rig.Limb(Bone::Head)->AddImpulse({0, 0, 25});
  float widest = 0.0f;
  // The widest deflection is gathered during the motion, since the spring may have pulled the head
  // back by the end.
  Simulate(0.3, [&] { widest = std::max(widest, glm::length(rig.Limb(Bone::Head)->Position() - rest)); });
  // The blow must visibly move the head, or the return checked below would prove nothing.
  EXPECT_GT(widest, 0.03f);
  Simulate(1.0);
  EXPECT_LT(glm::length(rig.Limb(Bone::Head)->Position() - rest), 0.01f);
}

TEST_F(Ragdoll, InSleepModeItDropsLimpAndComesToRestOnTheFloorInThreeSeconds) {
  SceneObject& f = Spawn();
  RagdollRig& rig = Rig(f);
  Simulate(0.5);
  rig.SwitchToSleepMode();
  rig.Limb(Bone::Chest)->AddImpulse({0, 0, -40});  // the killing blow, to the chest
  EXPECT_EQ(rig.Mode(), RagdollMode::Sleep);
  // The lows start far above the floor and the gap at zero, so the first samples replace them.
  float lowest = 10.0f, lowestCentre = 10.0f, widestGap = 0.0f;
  // The extremes are tracked through the whole fall, as a look at the final pose would miss a limb
  // that dipped through the floor or a joint that opened and closed again.
  Simulate(3.0, [&] {
    for (std::size_t i = 0; i < kBoneCount; ++i) {
      Bone b = static_cast<Bone>(i);
      lowest = std::min(lowest, LowestPoint(rig, b));
      lowestCentre = std::min(lowestCentre, rig.Limb(b)->WorldCenterOfMass().y);
      widestGap = std::max(widestGap, JointGap(rig, b));
    }
  });
  // A flailing forearm's tip may dip a few centimetres into the floor for a step as it lands; no limb's
  // middle ever goes below it, and at rest every limb lies on top of it.
  EXPECT_GT(lowestCentre, 0.0f) << "a limb went through the floor";
  EXPECT_GT(lowest, -0.06f);
  for (std::size_t i = 0; i < kBoneCount; ++i)
    EXPECT_GT(LowestPoint(rig, static_cast<Bone>(i)), -0.01f) << kBones[i].name;
  EXPECT_LT(widestGap, 0.05f) << "a joint came apart";
  EXPECT_LT(rig.Limb(Bone::Pelvis)->Position().y, 0.4f);  // it is down
  for (std::size_t i = 0; i < kBoneCount; ++i) {
    const PhysicsBody& b = *rig.Limb(static_cast<Bone>(i));
    // Low speeds show that the body has come to rest, rather than being caught in passing at a
    // good height.
    EXPECT_LT(glm::length(b.Velocity()), 0.1f) << kBones[i].name;
    EXPECT_LT(glm::length(b.AngularVelocity()), 0.5f) << kBones[i].name;
  }
  // The skeleton shows the body where it lies.
  EXPECT_LT(glm::length(rig.BoneObject(Bone::Pelvis)->GetTransform().Position() - rig.Limb(Bone::Pelvis)->Position()),
            0.01f);
  EXPECT_NEAR(f.GetTransform().Position().y, 0.0f, 0.01f);  // the capsule stands on
}

TEST_F(Ragdoll, AtTheSwitchToSleepTheLimbsKeepTheMotionTheyHad) {
  SceneObject& f = Spawn();
  RagdollRig& rig = Rig(f);
  // The forward speed is set again and again so that friction cannot wear it down, while the
  // vertical part is left to the physics.
  Simulate(0.5, [&] { Root(f).SetVelocity({0, Root(f).Velocity().y, 2.0f}); });
  Simulate(0.5, [&] { Root(f).SetVelocity({0, Root(f).Velocity().y, 2.0f}); });
  rig.SwitchToSleepMode();
  // Nothing is simulated between the switch and this reading, so it shows the speed handed over
  // and not one gained in the fall.
  EXPECT_NEAR(rig.Limb(Bone::Pelvis)->Velocity().z, 2.0f, 0.1f);
  EXPECT_NEAR(rig.Limb(Bone::Head)->Velocity().z, 2.0f, 0.1f);
  // A blow that shoves the capsule just before the death carries into the fall.
  SceneObject& g = Spawn({4, 0, 0});
  Simulate(0.5);
  // No step runs before the switch, so the limbs have had no time to follow the capsule. The
  // switch itself must pass the 5 m/s on to them.
  Root(g).SetVelocity({5, 0, 0});
  Rig(g).SwitchToSleepMode();
  EXPECT_NEAR(Rig(g).Limb(Bone::Chest)->Velocity().x, 5.0f, 0.2f);
}

TEST_F(Ragdoll, FallingModeKeepsWeakMusclesTowardThePoseWhileSleepModeHasNone) {
  // Without gravity the elbow angle depends on the muscles and not on the way the arm hangs.
  World().SetGravity(glm::vec3(0.0f));
  SceneObject& falling = Spawn({-2, 0, 0});
  SceneObject& sleeping = Spawn({2, 0, 0});
  Simulate(0.5);
  glm::quat bent = glm::angleAxis(-glm::half_pi<float>(), glm::vec3(1, 0, 0));  // elbow flexed forward
  Rig(falling).SwitchToFallingMode();
  Rig(sleeping).SwitchToSleepMode();
  // Both rigs get the same bent pose after their switch, so a difference in the elbows comes from
  // the mode alone.
  for (SceneObject* f : {&falling, &sleeping})
    Rig(*f).BoneObject(Bone::ForearmR)->GetTransform().SetLocalRotation(bent);
  Simulate(2.0);
  auto elbow = [](RagdollRig& rig) {
    glm::quat rel = glm::inverse(rig.Limb(Bone::UpperArmR)->Rotation()) * rig.Limb(Bone::ForearmR)->Rotation();
    // The rotation angle is twice the arc cosine of w: 0.7071 gives about 1.571 rad, a right
    // angle. The absolute value is there because q and -q are the same rotation, and the cap keeps
    // rounding above 1 from yielding NaN.
    return 2.0f * std::acos(std::min(1.0f, std::abs(rel.w)));
  };
  EXPECT_NEAR(elbow(Rig(falling)), glm::half_pi<float>(), 0.25f);
  EXPECT_LT(elbow(Rig(sleeping)), 0.3f);
  EXPECT_EQ(Rig(falling).Mode(), RagdollMode::Falling);
}

// One case for the joint limits: the bone to bend, the angle asked for and whether the joint
// should let it get there.
struct Bend {
  Bone bone;
  float angle;  // about the bone's X axis: negative swings a limb forward
  bool allowed;
};
class JointLimits : public ArenaContext, public ::testing::WithParamInterface<Bend> {};

TEST_P(JointLimits, ElbowsFoldForwardAndKneesBackOnly) {
  World().SetGravity(glm::vec3(0.0f));
  SceneObject& f = Spawn();
  RagdollRig& rig = Rig(f);
  Simulate(0.3);
  Bend bend = GetParam();
  rig.fallingMuscleWeight = 0.5f;
  rig.SwitchToFallingMode();
  rig.BoneObject(bend.bone)->GetTransform().SetLocalRotation(glm::angleAxis(bend.angle, glm::vec3(1, 0, 0)));
  Simulate(2.0);
  Bone parent = static_cast<Bone>(InfoOf(bend.bone).parent);
  glm::quat rel = glm::inverse(rig.Limb(parent)->Rotation()) * rig.Limb(bend.bone)->Rotation();
  // This angle has no sign, so it is compared with the size of the request: asking for -1.5 must
  // reach between 1.3 and 1.7, while a forbidden bend of 1.0 must stop below 0.15.
  float reached = 2.0f * std::acos(std::min(1.0f, std::abs(rel.w)));
  if (bend.allowed)
    EXPECT_NEAR(reached, std::abs(bend.angle), 0.2f);
  else
    EXPECT_LT(reached, 0.15f);
}

// The signs are opposite for arms and legs: a forearm may swing forward (negative) but not back, a
// shin back (positive) but not forward.
INSTANTIATE_TEST_SUITE_P(Ragdoll, JointLimits,
                         ::testing::Values(Bend{Bone::ForearmR, -1.5f, true}, Bend{Bone::ForearmL, 1.0f, false},
                                           Bend{Bone::ShinL, 1.5f, true}, Bend{Bone::ShinR, -1.0f, false}));

TEST_F(Ragdoll, OverrideBlendsHoldUntilReset) {
  SceneObject& f = Spawn();
  RagdollRig& rig = Rig(f);
  rig.SetPinOverride(Bone::HandR, 0.1f);
  rig.SetPinOverride(Bone::Head, 7.0f);  // clamped
  EXPECT_FLOAT_EQ(rig.EffectivePin(Bone::HandR), 0.1f);
  EXPECT_FLOAT_EQ(rig.EffectivePin(Bone::Head), 1.0f);
  // A bone without an override uses the rig's common pin weight, and the reset below returns the
  // other two to it.
  EXPECT_FLOAT_EQ(rig.EffectivePin(Bone::Chest), rig.pinWeight);
  rig.ResetOverrideBlends();
  EXPECT_FLOAT_EQ(rig.EffectivePin(Bone::HandR), rig.pinWeight);
  EXPECT_FLOAT_EQ(rig.EffectivePin(Bone::Head), rig.pinWeight);
}

TEST_F(Ragdoll, SleepModeDisablesTheDrivenAnimatorTwoAndAHalfSecondsLater) {
  TestFighterOptions o;
  // The animator is put on the root before the fighter is built there, and the rig has to pick it
  // up by itself.
  SceneObject& f = scene->Instantiate(*MakeTemplate("Animated", [o](SceneObject& root) {
    root.AddComponent<Animator>();
    TestArena::Fighter(o)->Build(root);
  }));
  RagdollRig& rig = Rig(f);
  Animator* animator = f.GetComponent<Animator>();
  ASSERT_EQ(rig.animator.Get(), animator);
  Simulate(0.5);
  rig.SwitchToSleepMode();
  // The two readings bracket the delay: at 2.4 s the animator still runs, at 2.6 s it must be off.
  Simulate(2.4);
  EXPECT_TRUE(animator->Enabled());
  Simulate(0.2);
  EXPECT_FALSE(animator->Enabled());
  // A later request replaces the pending one.
  animator->SetEnabled(true);
  rig.DisableAnimatorAfter(5.0);
  rig.DisableAnimatorAfter(1.0);
  // Had the 5 s request stayed in force, the animator would still be running at 1.1 s.
  Simulate(1.1);
  EXPECT_FALSE(animator->Enabled());
}

TEST_F(Ragdoll, ADisabledRigIsInertUntilEnabledThenDropsWhenAskedTo) {
  TestFighterOptions o;
  o.rigEnabled = false;
  SceneObject& f = Spawn({0, 0, 0}, o);
  RagdollRig& rig = Rig(f);
  Simulate(0.2);
  EXPECT_TRUE(rig.Limb(Bone::HandL)->IsKinematic());
  // Limbs ride on the bones, exactly.
  rig.BoneObject(Bone::UpperArmL)->GetTransform().SetLocalRotation(glm::angleAxis(0.8f, glm::vec3(0, 0, 1)));
  Simulate(0.04);
  // The tolerance is far tighter than the centimetre allowed to sprung limbs, because a disabled
  // rig's limbs take the bones' pose directly.
  EXPECT_LT(glm::length(rig.Limb(Bone::HandL)->Position() - rig.BoneObject(Bone::HandL)->GetTransform().Position()),
            1e-5f);
  rig.SetEnabled(true);
  rig.SwitchToSleepMode();
  // The limb is read with no step in between, so the change from kinematic to simulated has to
  // happen within the calls above.
  EXPECT_FALSE(rig.Limb(Bone::HandL)->IsKinematic());
  Simulate(2.0);
  EXPECT_LT(rig.Limb(Bone::Pelvis)->Position().y, 0.4f);
}

TEST_F(Ragdoll, AFighterWithoutItsBonesIsReportedAndLeftInert) {
  // The sink has to listen before the rig is added, as the message is expected straight after
  // AddComponent with nothing simulated.
  CapturingSink log(engine.GetLog());
  SceneObject& f = scene->CreateObject("Scarecrow");
  f.AddComponent<PhysicsBody>(70.0f);
  RagdollRig& rig = f.AddComponent<RagdollRig>();
  EXPECT_FALSE(rig.Built());
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines()[0].text, "[RagdollRig] 'Scarecrow' has no bone object 'Pelvis'");
  // Mode switches and simulation must do no harm on a rig that was never built, and its limbs read
  // as null.
  rig.SwitchToSleepMode();
  rig.SwitchToFallingMode();
  Simulate(0.2);
  EXPECT_EQ(rig.Limb(Bone::Head), nullptr);
}

}  // namespace
}  // namespace rb::test
