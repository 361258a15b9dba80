// Pose: one local rotation per skeleton bone plus the pelvis' height offset; what clips sample into and
// what the animator writes onto the bone objects.
#pragma once

#include <array>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/Skeleton.h"

namespace rb {

struct Pose {
  std::array<glm::quat, kBoneCount> rotations;  // local, relative to the bone's rest frame (rest = identity)
  float height = 0.0f;                          // pelvis height above its rest position, metres at scale 1

  Pose() { rotations.fill(glm::quat(1, 0, 0, 0)); }
};

}  // namespace rb
