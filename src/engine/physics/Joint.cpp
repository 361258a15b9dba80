/*
 * Ties a joint's enable, disable and destroy calls to its record in the physics world, where
 * changes are only flagged through dirty and structureDirty, and reads the built constraint's
 * angle back.
 */
#include "engine/physics/Joint.h"

#include "engine/core/Scene.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsInternal.h"

namespace rb {

Joint::~Joint() {
  if (record && world) world->Internal().ReleaseJoint(*record);
}

void Joint::OnCreate() {
  world = &GetScene().System<PhysicsWorld>();
  world->Internal().EnsureJoint(*this);
}

void Joint::OnEnable() {
  if (!record) return;
  record->dirty = true;
  world->Internal().structureDirty = true;
}

void Joint::OnDisable() {
  if (record) world->Internal().JointDisabled(*record);
}

void Joint::OnDestroy() {
  if (record) world->Internal().ReleaseJoint(*record);
}

// Unlike OnEnable, this also clears framesSet, so the joint's frames do not carry over from the
// earlier build.
void Joint::Rebuild() {
  if (!record) return;
  record->framesSet = false;
  record->dirty = true;
  world->Internal().structureDirty = true;
}

bool Joint::Built() const { return record && record->inWorld; }

float Joint::Angle() const {
  if (!record || !record->constraint) return 0.0f;
  if (auto* h = dynamic_cast<btHingeConstraint*>(record->constraint.get())) return h->getHingeAngle();
  if (auto* c = dynamic_cast<btConeTwistConstraint*>(record->constraint.get())) {
    // The twist is a stored result, so it is worked out from the bodies' current transforms before
    // being read.
    c->calcAngleInfo2(c->getRigidBodyA().getCenterOfMassTransform(), c->getRigidBodyB().getCenterOfMassTransform(),
                      c->getRigidBodyA().getInvInertiaTensorWorld(), c->getRigidBodyB().getInvInertiaTensorWorld());
    return c->getTwistAngle();
  }
  return 0.0f;
}

}  // namespace rb
