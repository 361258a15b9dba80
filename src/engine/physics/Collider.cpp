/*
 * Keeps a collider's shape settings and passes changes to the physics world through a shared
 * record. OnCreate must run first, since it finds the world and asks it for the record; without a
 * record the setters only store their values. Setters write the fields, then flag the record for
 * the world to pick up later.
 */
#include "engine/physics/Collider.h"

#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsInternal.h"

namespace rb {

Collider::~Collider() {
  if (record && world) world->Internal().ReleaseCollider(*record);
}

void Collider::OnCreate() {
  world = &GetScene().System<PhysicsWorld>();
  world->Internal().EnsureCollider(*this);
}

void Collider::OnEnable() {
  if (record) world->Internal().ColliderEnabled(*record);
}

void Collider::OnDisable() {
  if (record) world->Internal().ColliderDisabled(*record);
}

void Collider::OnDestroy() {
  if (record) world->Internal().ReleaseCollider(*record);
}

// The shape flag is set even on a disabled, unattached collider, so the change is remembered, but
// the record is marked dirty only while it is attached or active.
void Collider::Changed() {
  if (!record) return;
  record->shapeDirty = true;
  if (record->attached || IsActiveAndEnabled()) world->Internal().MarkDirty(*record);
}

Collider& Collider::SetBox(const glm::vec3& s, const glm::vec3& c) {
  shape = ColliderShape::Box;
  size = s;
  center = c;
  Changed();
  return *this;
}

Collider& Collider::SetSphere(float r, const glm::vec3& c) {
  shape = ColliderShape::Sphere;
  radius = r;
  center = c;
  Changed();
  return *this;
}

Collider& Collider::SetCapsule(float r, float h, Axis dir, const glm::vec3& c) {
  shape = ColliderShape::Capsule;
  radius = r;
  height = h;
  direction = dir;
  center = c;
  Changed();
  return *this;
}

Collider& Collider::SetMaterial(float f, float r) {
  friction = f;
  restitution = r;
  Changed();
  return *this;
}

// Skips Changed() because sweeping does not alter the shape: the record is marked dirty without
// shapeDirty, and setting the same value again costs nothing.
Collider& Collider::SetContinuous(bool value) {
  if (continuous == value) return *this;
  continuous = value;
  if (record && (record->attached || IsActiveAndEnabled())) world->Internal().MarkDirty(*record);
  return *this;
}

int Collider::Layer() const { return Object().Layer(); }

PhysicsBody* Collider::AttachedBody() const {
  return record && record->attached && record->body ? record->body->component : nullptr;
}

bool Collider::TakesPart() const { return record && world->Internal().TakesPart(*record); }

void Collider::Refresh() {
  if (record && (record->attached || IsActiveAndEnabled())) world->Internal().MarkDirty(*record);
}

void Collider::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  // Indexed by the enum's value, so the order must match ColliderShape: Capsule is 2 and gives
  // "capsule".
  static constexpr const char* kShapes[] = {"box", "sphere", "capsule"};
  out["shape"] = kShapes[static_cast<int>(shape)];
  out["layer"] = Layer();
  out["takesPart"] = TakesPart();
}

}  // namespace rb
