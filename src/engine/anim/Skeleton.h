// Skeleton: the one humanoid bone set every fighter shares, with its rest pose and proportions.
// The fighter faces +Z with +Y up and stands on y = 0; ".L" bones are on the fighter's left (+X).
#pragma once

#include <array>
#include <cstddef>
#include <glm/glm.hpp>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

enum class Bone : int {
  Pelvis,
  Spine,
  Chest,
  Neck,
  Head,
  UpperArmL,
  ForearmL,
  HandL,
  UpperArmR,
  ForearmR,
  HandR,
  ThighL,
  ShinL,
  FootL,
  ThighR,
  ShinR,
  FootR,
  Count
};

inline constexpr std::size_t kBoneCount = static_cast<std::size_t>(Bone::Count);

struct BoneInfo {
  std::string_view name;  // also the name of the bone's SceneObject under the fighter
  int parent;             // index into the table, -1 for the pelvis
  glm::vec3 restOffset;   // rest position relative to the parent bone (metres); the pelvis' is from the root
  glm::vec3 axis;         // direction the limb runs from its joint, in the bone's rest frame
  float length;           // joint to the next joint (or to the tip)
  float radius;           // thickness of the limb, for its collider and mesh
  float massShare;        // share of the body's mass (sums to 1)
};

// Parents come before their children.
inline constexpr std::array<BoneInfo, kBoneCount> kBones = {{
    {"Pelvis", -1, {0.0f, 1.00f, 0.0f}, {0, 1, 0}, 0.12f, 0.14f, 0.14f},
    {"Spine", 0, {0.0f, 0.12f, 0.0f}, {0, 1, 0}, 0.15f, 0.13f, 0.12f},
    {"Chest", 1, {0.0f, 0.15f, 0.0f}, {0, 1, 0}, 0.20f, 0.16f, 0.18f},
    {"Neck", 2, {0.0f, 0.20f, 0.0f}, {0, 1, 0}, 0.10f, 0.05f, 0.02f},
    {"Head", 3, {0.0f, 0.10f, 0.0f}, {0, 1, 0}, 0.22f, 0.11f, 0.07f},
    {"UpperArm.L", 2, {0.19f, 0.16f, 0.0f}, {0, -1, 0}, 0.28f, 0.05f, 0.03f},
    {"Forearm.L", 5, {0.0f, -0.28f, 0.0f}, {0, -1, 0}, 0.25f, 0.045f, 0.02f},
    {"Hand.L", 6, {0.0f, -0.25f, 0.0f}, {0, -1, 0}, 0.09f, 0.045f, 0.01f},
    {"UpperArm.R", 2, {-0.19f, 0.16f, 0.0f}, {0, -1, 0}, 0.28f, 0.05f, 0.03f},
    {"Forearm.R", 8, {0.0f, -0.28f, 0.0f}, {0, -1, 0}, 0.25f, 0.045f, 0.02f},
    {"Hand.R", 9, {0.0f, -0.25f, 0.0f}, {0, -1, 0}, 0.09f, 0.045f, 0.01f},
    {"Thigh.L", 0, {0.10f, -0.05f, 0.0f}, {0, -1, 0}, 0.45f, 0.075f, 0.10f},
    {"Shin.L", 11, {0.0f, -0.45f, 0.0f}, {0, -1, 0}, 0.42f, 0.06f, 0.05f},
    {"Foot.L", 12, {0.0f, -0.42f, 0.0f}, {0, 0, 1}, 0.18f, 0.05f, 0.025f},
    {"Thigh.R", 0, {-0.10f, -0.05f, 0.0f}, {0, -1, 0}, 0.45f, 0.075f, 0.10f},
    {"Shin.R", 14, {0.0f, -0.45f, 0.0f}, {0, -1, 0}, 0.42f, 0.06f, 0.05f},
    {"Foot.R", 15, {0.0f, -0.42f, 0.0f}, {0, 0, 1}, 0.18f, 0.05f, 0.025f},
}};

inline constexpr const BoneInfo& InfoOf(Bone b) { return kBones[static_cast<std::size_t>(b)]; }
inline constexpr int IndexOf(Bone b) { return static_cast<int>(b); }
// -1 when the name is not a bone.
inline int BoneIndex(std::string_view name) {
  for (std::size_t i = 0; i < kBoneCount; ++i)
    if (kBones[i].name == name) return static_cast<int>(i);
  return -1;
}

class SceneObject;

// The bone objects of one fighter under its root, named and parented as in kBones. Build() reuses a
// bone object the template already made (keeping its placement) and creates the missing ones at the
// rest offsets times `scale`, so templates can build the skeleton early and hang weapons on "Hand.R".
class Skeleton : public Behaviour {
  RB_BEHAVIOUR(Skeleton)

 public:
  explicit Skeleton(float scale = 1.0f) : scale(scale) {}

  void Build();  // idempotent; also runs on creation
  SceneObject* BoneObject(Bone b) const { return BoneObject(IndexOf(b)); }
  SceneObject* BoneObject(int index) const;
  float Scale() const { return scale; }
  // The bone's local position when it was built or bound: the pose moves the pelvis from here.
  glm::vec3 RestPosition(int index) const { return rest[static_cast<std::size_t>(index)]; }

  void OnCreate() override { Build(); }
  void Describe(nlohmann::json& out) const override;

 private:
  float scale;
  std::array<Ref<SceneObject>, kBoneCount> bones;
  std::array<glm::vec3, kBoneCount> rest{};
};

}  // namespace rb
