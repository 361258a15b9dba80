/*
 * Hangs a bar from a kinematic block and checks that a hinge or a cone holds the two together,
 * keeps the swing within its limits, and lets go when disabled or when its partner is destroyed.
 * The joint's fields are filled in first; the first step then builds it.
 */
#include <gtest/gtest.h>

#include "PhysicsTestContext.h"
#include "engine/physics/Joint.h"

namespace rb::test {
namespace {

class Joints : public PhysicsTestContext {
 protected:
  // A fixed anchor block with a bar hanging from its underside.
  Joint& Pendulum(JointType type) {
    SceneObject& anchor = Box("Anchor", {0, 3, 0}, {0.2f, 0.2f, 0.2f});
    Body(anchor).SetKinematic(true);
    SceneObject& bar = Box("Bar", {0, 2.5f, 0}, {0.1f, 1.0f, 0.1f}, 2.0f);
    Joint& j = bar.AddComponent<Joint>();
    j.type = type;
    j.connectedBody = &Body(anchor);
    // The bar's centre is at y = 2.5, so this anchor is at (0, 3, 0) in the world, the point Top()
    // is measured against.
    j.anchor = {0, 0.5f, 0};
    // A hinge along z lets the bar swing in the xy plane; the cone's axis runs down the bar.
    j.axis = type == JointType::Hinge ? glm::vec3(0, 0, 1) : glm::vec3(0, -1, 0);
    j.normal = {1, 0, 0};
    return j;
  }
  glm::vec3 Tip() { return scene->Find("Bar")->GetTransform().TransformPoint({0, -0.5f, 0}); }
  glm::vec3 Top() { return scene->Find("Bar")->GetTransform().TransformPoint({0, 0.5f, 0}); }
};

TEST_F(Joints, AHingeTurnsOnlyAboutItsAxisAndOnlyWithinItsLimits) {
  Joint& hinge = Pendulum(JointType::Hinge);
  hinge.lowerLimit = -0.5f;
  hinge.upperLimit = 0.5f;
  Steps(1);
  ASSERT_TRUE(hinge.Built());
  Body(*scene->Find("Bar")).SetAngularVelocity({2, 1, 12});  // hard about the hinge, a little across it
  float widest = 0.0f;
  for (int i = 0; i < 100; ++i) {
    Steps(1);
    widest = std::max(widest, std::abs(hinge.Angle()));
    EXPECT_NEAR(Tip().z, 0.0f, 0.02f);  // stays in its plane
  }
  // The lower bound shows that the bar really was driven near its limit of 0.5, so the upper one
  // means something.
  EXPECT_GT(widest, 0.4f);
  EXPECT_LT(widest, 0.58f);
  EXPECT_LT(glm::length(Top() - glm::vec3(0, 3, 0)), 0.01f);
}

TEST_F(Joints, AConeKeepsItsAnchorTogetherAndItsSwingInsideTheCone) {
  Joint& cone = Pendulum(JointType::ConeTwist);
  cone.swingSpan1 = 0.6f;
  cone.swingSpan2 = 0.6f;
  cone.twistSpan = 0.3f;
  Steps(1);
  Body(*scene->Find("Bar")).SetVelocity({5, 0, 3});
  for (int i = 0; i < 150; ++i) {
    Steps(1);
    EXPECT_LT(glm::length(Top() - glm::vec3(0, 3, 0)), 0.03f);
    glm::vec3 down = glm::normalize(Tip() - Top());
    // Rounding can take the cosine slightly past 1, where acos gives NaN, hence the clamp. A bar
    // hanging straight down gives an angle of 0.
    EXPECT_LT(std::acos(std::clamp(-down.y, -1.0f, 1.0f)), 0.6f + 0.08f);
  }
}

TEST_F(Joints, ADisabledJointLetsGoAndADestroyedPartnerLeavesItUnbuilt) {
  Joint& cone = Pendulum(JointType::ConeTwist);
  Steps(1);
  cone.SetEnabled(false);
  Simulate(0.5);
  EXPECT_LT(Top().y, 2.0f);  // fell away
  cone.SetEnabled(true);
  Steps(1);
  EXPECT_TRUE(cone.Built());  // with its first rest: the bar is pulled back up
  Simulate(1.0);
  EXPECT_LT(glm::length(Top() - glm::vec3(0, 3, 0)), 0.05f);
  scene->Destroy(*scene->Find("Anchor"));
  Steps(2);
  EXPECT_FALSE(cone.Built());
  Simulate(0.5);  // and nothing holds the bar any more
  EXPECT_LT(Top().y, 2.0f);
}

}  // namespace
}  // namespace rb::test
