// Shared pieces of the animation tests: clips and controllers from inline JSON, and angle read-outs.
#pragma once

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Engine.h"
#include "support/TestEngine.h"

namespace rb::test {

inline std::shared_ptr<const AnimationClip> ClipFrom(const std::string& name, const char* json) {
  return std::make_shared<const AnimationClip>(
      AnimationClip::FromJson(nlohmann::json::parse(json), name, name + ".json"));
}

using ClipSet = std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>>;

inline std::shared_ptr<const AnimatorController> ControllerFrom(const char* json, const ClipSet& clips) {
  return AnimatorController::FromJson(nlohmann::json::parse(json), "test", "test.controller.json",
                                      [&clips](std::string_view n) -> std::shared_ptr<const AnimationClip> {
                                        auto it = clips.find(n);
                                        return it == clips.end() ? nullptr : it->second;
                                      });
}

// The angle of a rotation about +X, in degrees (the fixtures only turn bones about X).
inline float PitchOf(const glm::quat& q) { return glm::degrees(2.0f * std::atan2(q.x, q.w)); }

}  // namespace rb::test
