// How the controls' snapshots show a reference: the path of its object, or null when unset or gone.
#pragma once

#include <nlohmann/json.hpp>
#include <type_traits>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace rb::controls {

template <typename T>
nlohmann::json DescribeRef(const Ref<T>& ref) {
  const SceneObject* object = nullptr;
  if constexpr (std::is_same_v<T, SceneObject>) {
    object = ref.Get();
  } else {
    object = ref ? &ref->Object() : nullptr;
  }
  return object ? nlohmann::json(object->Path()) : nlohmann::json();
}

inline nlohmann::json Vec(glm::vec2 v) { return nlohmann::json::array({v.x, v.y}); }
inline nlohmann::json Vec(glm::vec4 v) { return nlohmann::json::array({v.x, v.y, v.z, v.w}); }

}  // namespace rb::controls
