// How the controls' snapshots show vectors (references: engine/core/DescribeRef.h).
#pragma once

#include <nlohmann/json.hpp>

#include <glm/glm.hpp>

#include "engine/core/DescribeRef.h"

namespace rb::controls {

inline nlohmann::json Vec(glm::vec2 v) { return nlohmann::json::array({v.x, v.y}); }
inline nlohmann::json Vec(glm::vec4 v) { return nlohmann::json::array({v.x, v.y, v.z, v.w}); }

}  // namespace rb::controls
