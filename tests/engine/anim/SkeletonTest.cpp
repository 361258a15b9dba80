/*
 * Checks how a Skeleton turns the bone table into scene objects under a fighter, how it adopts
 * bones that are already there, and how an Animator then drives them. Each test passes Load a
 * builder that adds the components, and inspects the resulting objects once the scene is loaded.
 */
#include <gtest/gtest.h>

#include "AnimTestKit.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Scene.h"

namespace rb::test {
namespace {

struct Skeletons : ::testing::Test {
  Engine engine{QuietConfig()};
  SceneObject* root = nullptr;
  // The root is set before the builder runs, and LoadNow runs it before Load returns, so builders
  // may capture a test's locals by reference.
  void Load(std::function<void(Scene&, SceneObject&)> build) {
    engine.Scenes().Register("S", [this, build](Scene& s) {
      root = &s.CreateObject("Fighter");
      build(s, *root);
    });
    engine.Scenes().LoadNow("S");
  }
};

TEST_F(Skeletons, BuildsEveryBoneUnderItsParentAtTheScaledRestOffset) {
  Skeleton* skeleton = nullptr;
  Load([&](Scene&, SceneObject& r) { skeleton = &r.AddComponent<Skeleton>(1.5f); });
  for (std::size_t i = 0; i < kBoneCount; ++i) {
    SceneObject* bone = skeleton->BoneObject(static_cast<int>(i));
    ASSERT_NE(bone, nullptr) << kBones[i].name;
    EXPECT_EQ(bone->Name(), kBones[i].name);
    // A negative parent index marks the top bone, which hangs directly from the fighter object.
    SceneObject* parent = kBones[i].parent < 0 ? root : skeleton->BoneObject(kBones[i].parent);
    EXPECT_EQ(bone->Parent(), parent) << kBones[i].name;
    EXPECT_EQ(bone->GetTransform().LocalPosition(), kBones[i].restOffset * 1.5f) << kBones[i].name;
  }
  EXPECT_EQ(root->FindDescendant("Hand.R"), skeleton->BoneObject(Bone::HandR));
}

TEST_F(Skeletons, KeepsBonesTheTemplateMadeAndBuildingTwiceChangesNothing) {
  Skeleton* skeleton = nullptr;
  SceneObject* pelvis = nullptr;
  Load([&](Scene& s, SceneObject& r) {
    pelvis = &s.CreateObject("Pelvis", &r);
    pelvis->GetTransform().SetLocalPosition({0, 0.9f, 0});
    skeleton = &r.AddComponent<Skeleton>();
    // Building here and again in the creation step must not add a second set of bones, which the
    // child counts below would show.
    skeleton->Build();  // early, so a weapon can be hung on the hand while the template is built
    s.CreateObject("Sword", skeleton->BoneObject(Bone::HandR));
  });
  EXPECT_EQ(skeleton->BoneObject(Bone::Pelvis), pelvis);
  // The rest position comes from the template's own pelvis, not from the bone table.
  EXPECT_EQ(skeleton->RestPosition(0), glm::vec3(0, 0.9f, 0));
  EXPECT_EQ(root->Children().size(), 1u);    // the creation step found the bones already there
  EXPECT_EQ(pelvis->Children().size(), 3u);  // spine and thighs
  EXPECT_NE(skeleton->BoneObject(Bone::HandR)->FindChild("Sword"), nullptr);
}

TEST_F(Skeletons, TheAnimatorPosesTheSkeletonsBonesAndMovesThePelvisByTheScaledHeight) {
  ClipSet clips{{"Crouch", ClipFrom("Crouch", R"({"length": 1, "loop": true,
      "bones": {"Chest": [[0, 30, 0, 0]], "Hand.R": [[0, -20, 0, 0]]}, "height": [[0, -0.2]]})")}};
  auto controller = ControllerFrom(
      R"({"parameters": [], "layers": [{"name": "Base", "states": [{"name": "C", "clip": "Crouch"}]}]})", clips);
  Skeleton* skeleton = nullptr;
  Load([&](Scene&, SceneObject& r) {
    skeleton = &r.AddComponent<Skeleton>(2.0f);
    r.AddComponent<Animator>(controller);
  });
  engine.RunFrame(1.0 / 60);
  EXPECT_NEAR(PitchOf(skeleton->BoneObject(Bone::Chest)->GetTransform().LocalRotation()), 30.0f, 1e-3);
  EXPECT_NEAR(PitchOf(skeleton->BoneObject(Bone::HandR)->GetTransform().LocalRotation()), -20.0f, 1e-3);
  // The clip has no track for the head, so it keeps the identity rotation.
  EXPECT_EQ(skeleton->BoneObject(Bone::Head)->GetTransform().LocalRotation(), glm::quat(1, 0, 0, 0));
  // The clip's height is an offset that scales with the skeleton: -0.2 at scale 2 lowers the
  // pelvis by 0.4, from its rest height of 2.0 to 1.6.
  EXPECT_NEAR(skeleton->BoneObject(Bone::Pelvis)->GetTransform().LocalPosition().y, 2.0f - 0.4f, 1e-5);
  EXPECT_NEAR(PitchOf(root->GetComponent<Animator>()->CurrentPose().rotations[IndexOf(Bone::Chest)]), 30.0f, 1e-3);
}

}  // namespace
}  // namespace rb::test
