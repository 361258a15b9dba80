/*
 * Fills each empty bone slot by finding or creating its object, walking the table in order so that
 * a parent's slot is filled before its children need it.
 */
#include "engine/anim/Skeleton.h"

#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace rb {

void Skeleton::Build() {
  for (std::size_t i = 0; i < kBoneCount; ++i) {
    // A filled slot is skipped along with its rest position, so a repeated call cannot record a
    // posed bone as the rest.
    if (bones[i]) continue;
    const BoneInfo& info = kBones[i];
    SceneObject* parent = info.parent < 0 ? &Object() : bones[static_cast<std::size_t>(info.parent)].Get();
    if (!parent) continue;  // its parent bone was destroyed
    SceneObject* bone = parent->FindChild(info.name);
    if (!bone) {
      bone = &GetScene().CreateObject(std::string(info.name), parent);
      bone->GetTransform().SetLocalPosition(info.restOffset * scale);
    }
    bones[i] = bone;
    // Read back from the object, so a reused bone's own placement becomes its rest.
    rest[i] = bone->GetTransform().LocalPosition();
  }
}

SceneObject* Skeleton::BoneObject(int index) const {
  if (index < 0 || index >= static_cast<int>(kBoneCount)) return nullptr;
  return bones[static_cast<std::size_t>(index)].Get();
}

void Skeleton::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["scale"] = scale;
  int count = 0;
  for (const auto& b : bones) count += b ? 1 : 0;
  out["bones"] = count;
}

}  // namespace rb
