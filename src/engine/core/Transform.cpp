/*
 * Stores only local values and derives world ones by recursing up the parent chain on each call,
 * so no cached pose can go stale. The world setters run the other way, converting through the
 * parent into local values. SetParent keeps the parent pointer and the children lists in step,
 * then tells the owning object.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"

namespace rb {

glm::vec3 Transform::Position() const {
  if (!parent) return localPosition;
  return parent->TransformPoint(localPosition);
}

glm::quat Transform::Rotation() const {
  if (!parent) return localRotation;
  return parent->Rotation() * localRotation;
}

// Multiplies per axis and ignores rotation, so with uneven scales above a rotated child it can
// differ from what WorldMatrix yields.
glm::vec3 Transform::LossyScale() const {
  if (!parent) return localScale;
  return parent->LossyScale() * localScale;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  return Position() + Rotation() * (LossyScale() * local);
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  glm::vec3 s = LossyScale();
  glm::vec3 d = glm::inverse(Rotation()) * (world - Position());
  // A zero scale has no inverse, so that axis gives 0 instead of a division by zero.
  return {s.x != 0 ? d.x / s.x : 0.0f, s.y != 0 ? d.y / s.y : 0.0f, s.z != 0 ? d.z / s.z : 0.0f};
}

void Transform::SetPosition(const glm::vec3& world) {
  localPosition = parent ? parent->InverseTransformPoint(world) : world;
}

void Transform::SetRotation(const glm::quat& world) {
  localRotation = glm::normalize(parent ? glm::inverse(parent->Rotation()) * world : world);
}

void Transform::SetPositionAndRotation(const glm::vec3& world, const glm::quat& rotation) {
  SetPosition(world);
  SetRotation(rotation);
}

glm::mat4 Transform::LocalMatrix() const {
  glm::mat4 m = glm::mat4_cast(localRotation);
  m[0] *= localScale.x;
  m[1] *= localScale.y;
  m[2] *= localScale.z;
  m[3] = glm::vec4(localPosition, 1.0f);
  return m;
}

glm::mat4 Transform::WorldMatrix() const { return parent ? parent->WorldMatrix() * LocalMatrix() : LocalMatrix(); }

void Transform::SetParent(Transform* newParent, bool keepWorld) {
  if (newParent == parent || newParent == this) return;
  if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
  // Read before relinking, because both are computed through the old parent.
  glm::vec3 wp = Position();
  glm::quat wr = Rotation();
  bool hadParent = parent != nullptr;
  if (parent) std::erase(parent->children, this);
  parent = newParent;
  if (parent) parent->children.push_back(this);
  owner.ParentChanged(hadParent);
  // Only position and rotation are restored; the local scale stays, so the world scale may change.
  if (keepWorld) {
    SetPosition(wp);
    SetRotation(wr);
  }
}

bool Transform::IsChildOf(const Transform& other) const {
  // Starts at this transform, which therefore counts as its own child.
  for (const Transform* t = this; t; t = t->parent)
    if (t == &other) return true;
  return false;
}

glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up) {
  float len = glm::length(forward);
  if (len < 1e-6f) return glm::quat(1, 0, 0, 0);
  glm::vec3 f = forward / len;
  glm::vec3 r = glm::cross(up, f);
  // Forward parallel to up gives a zero cross product. For forward (0, 1, 0) the fallback yields
  // right (-1, 0, 0) and up (0, 0, 1).
  if (glm::length(r) < 1e-6f) {
    // Looking straight up or down: pick any stable right vector.
    r = glm::cross(glm::vec3(0, 0, 1), f);
    if (glm::length(r) < 1e-6f) r = glm::vec3(1, 0, 0);
  }
  r = glm::normalize(r);
  glm::vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

glm::quat EulerDegrees(float x, float y, float z) {
  glm::quat qy = glm::angleAxis(glm::radians(y), glm::vec3(0, 1, 0));
  glm::quat qx = glm::angleAxis(glm::radians(x), glm::vec3(1, 0, 0));
  glm::quat qz = glm::angleAxis(glm::radians(z), glm::vec3(0, 0, 1));
  // The rightmost factor acts on a vector first: roll, pitch, yaw about fixed axes equals yaw,
  // pitch, roll about the turning object's own.
  return qy * qx * qz;
}

}  // namespace rb
