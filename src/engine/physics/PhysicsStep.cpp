// PhysicsWorld: one step: records brought up to date, Bullet's step, swept checks (see PhysicsWorld.cpp).
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsInternal.h"

namespace rb {

// ---- steps -----------------------------------------------------------------------------------------

void PhysicsWorld::Impl::Step(double dt) {
  // A collider whose object changed layer is placed again.
  for (auto& c : colliders)
    if (c->attached && c->component->Object().Layer() != c->info.layer) MarkDirty(*c);
  // Comes after the layer check, so that colliders just marked dirty are dealt with in this same
  // step.
  Flush();
  ++steps;
  PreStep();
  // With zero substeps Bullet advances by exactly dt in one go, without its own time accumulator.
  world.stepSimulation(static_cast<btScalar>(dt), 0);
  PostStep();
  // Needs the start poses saved by PreStep and the end poses left by the step, so it cannot move
  // ahead of either.
  Sweeps();
  Contacts();
  Dispatch();
}

// Brings bodies and static colliders to where game code put them, then records the poses from
// which the step starts.
void PhysicsWorld::Impl::PreStep() {
  for (BodyRecord* b : order) {
    btRigidBody& rb = *b->rb;
    PhysicsBody& comp = *b->component;
    if (!b->dynamic) {
      // Bullet derives a kinematic body's velocity from how far it was moved, and pushes with it. A jump
      // of more than kTeleportDistance in one step is a placement, not a shove: it moves at no speed.
      bool moved = false;
      btTransform pose;
      if (comp.sync == BodySync::Auto) {
        pose = ObjectPose(comp.Object().GetTransform()) * b->com;
        moved = true;
      } else if (b->hasKinematicTarget) {
        pose = b->kinematicTarget * b->com;
        // A target is used once; without a new one the body gets no new pose in the next step.
        b->hasKinematicTarget = false;
        moved = true;
      }
      if (moved) {
        rb.setWorldTransform(pose);
        // The interpolation transform still holds the earlier pose, and Bullet takes the velocity
        // from the difference. Making the two equal brings that velocity to zero.
        if ((pose.getOrigin() - rb.getInterpolationWorldTransform().getOrigin()).length() > kTeleportDistance)
          rb.setInterpolationWorldTransform(pose);
      }
    } else if (comp.sync == BodySync::Auto && b->written) {
      const Transform& t = comp.Object().GetTransform();
      glm::vec3 p = t.Position();
      glm::quat r = t.Rotation();
      // The object is compared with the pose last written to it, not with the body, so a
      // difference means something else moved it.
      if (!SamePose(p, r, b->writtenPosition, b->writtenRotation)) {
        // Game code moved the object: the body goes there, keeping its velocity.
        btTransform pose = ToBt(p, r) * b->com;
        rb.setWorldTransform(pose);
        rb.setInterpolationWorldTransform(pose);
        // A sleeping body would otherwise stay asleep at its new place and not fall or react.
        rb.activate(true);
      }
    }
    // Stored after any placement above, so a jump made by game code is not part of this step's
    // motion. PostStep also takes a frozen body's rotation from it.
    b->SetPrev(rb.getWorldTransform());
  }
  for (ColliderRecord* c : statics) {
    const Transform& t = c->component->Object().GetTransform();
    glm::vec3 p = t.Position();
    glm::quat r = t.Rotation();
    // Colliders that have not moved cost just this comparison; the box and tree updates below are
    // skipped.
    if (SamePose(p, r, c->placedPosition, c->placedRotation)) continue;
    c->placedPosition = p;
    c->placedRotation = r;
    // The centre is scaled here and then turned with the object. A centre of (1, 0, 0) at scale 2
    // lies 2 units along the object's own x axis.
    c->staticObject->setWorldTransform(
        ToBt(p, r) * btTransform(btQuaternion::getIdentity(), ToBt(c->component->Center() * t.LossyScale())));
    // Bullet's broadphase and the static tree each keep their own bounds, so both are refreshed,
    // and after the new transform is set.
    world.updateSingleAabb(c->staticObject.get());
    world.MoveStatic(c->staticLeaf, *c->staticObject);
  }
  // Comes last, once the bodies stand at their starting poses; Sweeps uses this as the beginning
  // of the path.
  for (ColliderRecord* c : continuous) c->sweepFrom = ChildWorld(*c);
}

void PhysicsWorld::Impl::PostStep() {
  for (BodyRecord* b : order) {
    btRigidBody& rb = *b->rb;
    if (b->dynamic && b->fullyFrozen) {
      // Bullet renormalises rotations every step; a fully frozen body keeps its rotation bit for bit.
      btTransform t = rb.getWorldTransform();
      // Just the rotation is restored; the position the step produced is kept.
      t.setBasis(b->prev.getBasis());
      rb.setWorldTransform(t);
      rb.setInterpolationWorldTransform(t);
      rb.setAngularVelocity(btVector3(0, 0, 0));
    }
    b->SetCur(rb.getWorldTransform());
    if (b->dynamic && b->component->sync == BodySync::Auto) WriteObject(*b, b->cur);
    if (PhysicsBody& comp = *b->component; comp.restLayer >= 0 && b->dynamic) {
      // Both speeds must be below their limits. Squares are compared to avoid the roots.
      const bool still = rb.getLinearVelocity().length2() < comp.sleepLinear * comp.sleepLinear &&
                         rb.getAngularVelocity().length2() < comp.sleepAngular * comp.sleepAngular;
      const auto dt = static_cast<float>(Time::kFixedDelta);
      comp.stillFor = still ? comp.stillFor + dt : 0.0f;
      // Runs down whether or not the body is still, so one that never settles changes layer as
      // well once the time is up.
      comp.restDeadline -= dt;
      if (comp.stillFor >= PhysicsBody::kRestSeconds || comp.restDeadline <= 0.0f) {
        comp.Object().SetLayer(comp.restLayer);  // its colliders are placed again at the next step
        // A negative value ends the wait, so the change happens once per request.
        comp.restLayer = -1;
      }
    }
  }
}

// Finds touches a collider passed through during the step by testing its shape at poses between
// start and end. The results are added to the touches and do not push any body.
void PhysicsWorld::Impl::Sweeps() {
  if (continuous.empty()) return;
  struct Callback : btCollisionWorld::ContactResultCallback {
    Impl* impl;
    ColliderRecord* self;
    btCollisionObject* query;
    std::vector<Touch>* found;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o == self->body->rb.get()) return false;
      // The other object's group is checked against the layer mask of the swept collider.
      if (!(proxy->m_collisionFilterGroup & static_cast<int>(impl->filter.matrix.Mask(self->info.layer)))) return false;
      // Same rule as a real pair: something in it must move dynamically.
      const auto* owner = static_cast<const NativeOwner*>(o->getUserPointer());
      if (!owner) return false;
      if (!self->body->dynamic) {
        if (owner->kind != OwnerKind::Body || !static_cast<const BodyRecord*>(owner)->dynamic) return false;
      }
      return true;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
      // Bullet may report the query as either object of the pair, so the normal and both points
      // are swapped to match.
      bool selfFirst = w0->getCollisionObject() == query;
      const btCollisionObjectWrapper* other = selfFirst ? w1 : w0;
      const auto* info = static_cast<const ShapeInfo*>(other->getCollisionShape()->getUserPointer());
      if (!info || !info->record || cp.getDistance() > kTouchDistance) return 0;
      if (!impl->filter.Allowed(self->info, *info)) return 0;
      ColliderRecord* o = info->record;
      if (o->body == self->body) return 0;
      for (const Touch& t : *found)
        if (t.first == o || t.second == o) return 0;  // the first sample that reached it counts
      btVector3 normal = selfFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;  // other → self
      btVector3 onSelf = selfFirst ? cp.getPositionWorldOnA() : cp.getPositionWorldOnB();
      btVector3 onOther = selfFirst ? cp.getPositionWorldOnB() : cp.getPositionWorldOnA();
      Touch t{};
      t.swept = true;
      t.point.distance = cp.getDistance();
      // The lower id comes first, so a pair has the same order whichever side was swept. If 7
      // sweeps into 3, then 3 is first and the normal is reversed to point toward it.
      if (self->id < o->id) {
        t.first = self;
        t.second = o;
        t.point.normal = normal;  // from the second (other) toward the first (self)
        t.point.onFirst = onSelf;
        t.point.onSecond = onOther;
      } else {
        t.first = o;
        t.second = self;
        t.point.normal = -normal;
        t.point.onFirst = onOther;
        t.point.onSecond = onSelf;
      }
      t.key = FilterData::Key(self->id, o->id);
      found->push_back(t);
      return 0;
    }
  };
  std::vector<Touch>& found = sweptScratch;
  for (ColliderRecord* c : continuous) {
    if (!TakesPart(*c)) continue;
    btTransform from = c->sweepFrom;
    btTransform to = ChildWorld(*c);
    float travel = static_cast<float>((to.getOrigin() - from.getOrigin()).length());
    btQuaternion dq = to.getRotation() * from.getRotation().inverse();
    float angle = static_cast<float>(dq.getAngleShortestPath());
    // Rotation counts as the arc drawn at the collider's reach: 0.5 radians at reach 2 adds 1
    // unit. A long shape spinning in place is therefore sampled too.
    travel += angle * c->reach;
    // Half the thickness keeps neighbouring samples overlapping; the lower limit avoids a division
    // by zero for flat shapes.
    float stepLength = 0.5f * std::max(c->thickness, 1e-3f);
    if (travel <= stepLength) continue;
    // Thickness 0.2 gives steps of 0.1, so a travel of 0.45 makes 5 samples, tested at 0.2, 0.4,
    // 0.6 and 0.8 of the way. The cap of 16 limits the cost, and on longer paths the spacing
    // grows.
    int samples = std::min(16, static_cast<int>(std::ceil(travel / stepLength)));
    btCollisionObject query;
    query.setCollisionShape(c->shape.get());
    NativeOwner queryOwner(OwnerKind::Query);
    query.setUserPointer(&queryOwner);
    // Cleared for each collider, so the duplicate check in the callback covers the samples of one
    // collider.
    found.clear();
    for (int s = 1; s < samples; ++s) {
      btScalar f = static_cast<btScalar>(s) / static_cast<btScalar>(samples);
      btTransform pose(from.getRotation().slerp(to.getRotation(), f), from.getOrigin().lerp(to.getOrigin(), f));
      query.setWorldTransform(pose);
      Callback cb;
      cb.impl = this;
      cb.self = c;
      cb.query = &query;
      cb.found = &found;
      cb.m_collisionFilterGroup = static_cast<int>(Layers::Bit(c->info.layer));
      cb.m_collisionFilterMask = static_cast<int>(filter.matrix.Mask(c->info.layer));
      world.contactTest(&query, cb);
    }
    touches.insert(touches.end(), found.begin(), found.end());
  }
}

}  // namespace rb
