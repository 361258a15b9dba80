// How snapshots show a reference: the path of its object, or null when it is unset or its object is gone.
#pragma once

#include <nlohmann/json.hpp>
#include <type_traits>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace rb {

inline nlohmann::json DescribeRef(const SceneObject* object) {
  return object ? nlohmann::json(object->Path()) : nlohmann::json();
}

template <typename T>
nlohmann::json DescribeRef(const Ref<T>& ref) {
  if constexpr (std::is_same_v<T, SceneObject>) {
    return DescribeRef(ref.Get());
  } else {
    return DescribeRef(ref ? &ref->Object() : nullptr);
  }
}

}  // namespace rb
