// Transform: local position, rotation and scale in a parent hierarchy, with world-space accessors.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <vector>

namespace rb {

class SceneObject;

class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& Object() const { return owner; }

  // Local space (relative to the parent).
  const glm::vec3& LocalPosition() const { return localPosition; }
  const glm::quat& LocalRotation() const { return localRotation; }
  const glm::vec3& LocalScale() const { return localScale; }
  void SetLocalPosition(const glm::vec3& p) { localPosition = p; }
  void SetLocalRotation(const glm::quat& r) { localRotation = glm::normalize(r); }
  void SetLocalScale(const glm::vec3& s) { localScale = s; }

  // World space; walks the parent chain (hierarchies are shallow).
  glm::vec3 Position() const;
  glm::quat Rotation() const;
  glm::vec3 LossyScale() const;
  void SetPosition(const glm::vec3& world);
  void SetRotation(const glm::quat& world);
  void SetPositionAndRotation(const glm::vec3& world, const glm::quat& rotation);
  glm::mat4 LocalMatrix() const;
  glm::mat4 WorldMatrix() const;

  // Conventions: +Y is up and +Z is forward, so in our right-handed space an object's right is -X
  // (a fighter's ".L" bones sit on +X).
  glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 Right() const { return Rotation() * glm::vec3(-1, 0, 0); }
  glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 TransformDirection(const glm::vec3& local) const { return Rotation() * local; }

  Transform* Parent() const { return parent; }
  const std::vector<Transform*>& Children() const { return children; }
  // Keeps the world pose when asked to, else keeps the local values.
  void SetParent(Transform* newParent, bool keepWorld = true);
  bool IsChildOf(const Transform& other) const;

 private:
  SceneObject& owner;
  glm::vec3 localPosition{0.0f};
  glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale{1.0f};
  Transform* parent = nullptr;
  std::vector<Transform*> children;
};

// A rotation whose +Z looks along `forward` with `up` kept as upright as possible; identity for a zero forward.
glm::quat LookRotation(const glm::vec3& forward, const glm::vec3& up = glm::vec3(0, 1, 0));
// Euler angles in degrees (pitch about X, yaw about Y, roll about Z), applied yaw, then pitch, then roll.
glm::quat EulerDegrees(float x, float y, float z);

}  // namespace rb
