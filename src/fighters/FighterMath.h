// The small rules the fighter behaviours share: when an input counts as released, how a direction is
// flattened onto the ground, how a fighter turns toward where it walks, which way a walk heads against
// the facing, and how a reference is described.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "engine/core/DescribeRef.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace rb::fighter {

// A joystick value this small is the released stick.
inline constexpr float kZeroInputSquared = 1e-10f;
// A direction this short has no direction at all.
inline constexpr float kMinDirectionLength = 1e-5f;

inline bool IsZero(glm::vec2 input) { return glm::dot(input, input) < kZeroInputSquared; }

inline glm::vec3 NormalizedOrZero(glm::vec3 v) {
  const float length = glm::length(v);
  return length <= kMinDirectionLength ? glm::vec3(0.0f) : v / length;
}

// The direction on the ground plane: y dropped, then normalized (zero when nothing is left).
inline glm::vec3 Flatten(glm::vec3 v) { return NormalizedOrZero({v.x, 0.0f, v.z}); }

// Turns `fighter` part of the way (`fraction` of the remaining angle) toward looking along `direction`.
inline void TurnToward(SceneObject& fighter, const glm::vec3& direction, float fraction) {
  Transform& t = fighter.GetTransform();
  const glm::quat target = LookRotation(direction, glm::vec3(0.0f, 1.0f, 0.0f));
  t.SetRotation(glm::slerp(t.Rotation(), target, fraction));
}

// How much of a walk at `velocity` goes along the way `fighter` faces, on the ground plane: 1 straight
// ahead, 0 sideways, -1 straight back. Standing still counts as ahead. The animator's "WalkForward".
inline float WalkForwardShare(const Transform& fighter, const glm::vec3& velocity) {
  const glm::vec3 heading = Flatten(velocity);
  if (heading == glm::vec3(0.0f)) return 1.0f;
  return glm::dot(Flatten(fighter.Forward()), heading);
}

}  // namespace rb::fighter
