// PhysicsWorld: component records, compound rebuilds, joints and the world's structure (see PhysicsWorld.cpp).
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

namespace {

// Keeps the Bullet world in step with the scene's bodies, colliders and joints, through one record
// per component. Changes mostly just set dirty flags; Flush then resolves colliders onto bodies or
// static objects, rebuilds the bodies' mass and shape, and builds joints, in that order because
// each pass needs the results of the one before. Disabling and releasing act at once, so Bullet
// keeps no pointer to something about to be freed. The records own the native objects, while
// components and the lists between records hold plain pointers that must be cleared before a
// record goes.
float Volume(const ColliderRecord& c) {
  const btConvexShape& s = *c.shape;
  btVector3 mn, mx;
  s.getAabb(btTransform::getIdentity(), mn, mx);
  btVector3 d = mx - mn;
  // The volume of the bounding box, used just as a weight for sharing out mass. The floor keeps
  // the sum that Rebuild divides by above zero.
  return std::max(1e-6f, static_cast<float>(d.x() * d.y() * d.z()));
}

}  // namespace

// ---- components ------------------------------------------------------------------------------------

BodyRecord& PhysicsWorld::Impl::EnsureBody(PhysicsBody& body) {
  if (body.record) return *body.record;
  auto rec = std::make_unique<BodyRecord>();
  rec->component = &body;
  rec->id = nextBodyId++;
  // The empty shape stands in until Rebuild picks the real one and ApplySettings writes the final
  // mass and inertia.
  btRigidBody::btRigidBodyConstructionInfo info(body.mass, nullptr, &rec->empty);
  rec->rb = std::make_unique<btRigidBody>(info);
  // ColliderAt casts the void pointer back to NativeOwner, so it must be stored as exactly that
  // base pointer.
  rec->rb->setUserPointer(static_cast<NativeOwner*>(rec.get()));
  body.record = rec.get();
  bodies.push_back(std::move(rec));
  BodyRecord& b = *bodies.back();
  // A new body may take over colliders below it that belonged to an ancestor or were static.
  for (Collider* c : body.Object().GetComponentsInChildren<Collider>(true))
    if (c->record) MarkDirty(*c->record);
  b.needsRebuild = true;
  structureDirty = true;
  return b;
}

void PhysicsWorld::Impl::BodyEnabled(BodyRecord& b) {
  // Makes the next AddToWorld take the pose from the scene object and the velocities from the
  // component's pending values, not from the earlier simulation.
  b.resetPose = true;
  b.needsRebuild = true;
  structureDirty = true;
}

// The colliders stay attached and the record lives on, so enabling the body again needs a rebuild
// but no new resolve.
void PhysicsWorld::Impl::BodyDisabled(BodyRecord& b) {
  if (b.inWorld) RemoveFromWorld(b);
  for (ColliderRecord* c : b.attached) DropPairs(*c);
  orderDirty = true;
}

void PhysicsWorld::Impl::ReleaseBody(BodyRecord& b) {
  if (b.inWorld) RemoveFromWorld(b);
  // Constraints refer to the rigid body, so they must go before the record that owns it. Calling
  // UnbuildJoint again after RemoveFromWorld does no harm.
  for (JointRecord* j : b.joints) {
    UnbuildJoint(*j);
    if (j->a == &b) j->a = nullptr;
    if (j->b == &b) j->b = nullptr;
    j->dirty = true;
  }
  // The colliders are cut loose by hand because Detach would erase from this same list during the
  // loop and rebuild a body that is going away. Marked dirty, they are resolved again by a later
  // Flush, to an ancestor's body or as static objects.
  for (ColliderRecord* c : b.attached) {
    DropPairs(*c);
    std::erase(continuous, c);
    c->body = nullptr;
    c->attached = false;
    MarkDirty(*c);
  }
  b.attached.clear();
  b.children.clear();
  if (b.component) b.component->record = nullptr;
  // This destroys the record, so b must not be used after it.
  std::erase_if(bodies, [&](const std::unique_ptr<BodyRecord>& r) { return r.get() == &b; });
  orderDirty = true;
  structureDirty = true;
}

void PhysicsWorld::Impl::BodySettingsChanged(BodyRecord& b, bool readd) {
  // With readd the body leaves the world and comes back, which also unbuilds its joints and marks
  // them for the next Flush. Otherwise the settings are written in place.
  if (readd && b.inWorld) {
    RemoveFromWorld(b);
    ApplySettings(b);
    AddToWorld(b);
    return;
  }
  ApplySettings(b);
}

ColliderRecord& PhysicsWorld::Impl::EnsureCollider(Collider& c) {
  if (c.record) return *c.record;
  auto rec = std::make_unique<ColliderRecord>();
  rec->component = &c;
  rec->id = nextColliderId++;
  rec->info.filter = &filter;
  // OverlapCallback finds the record through this pointer, so it must be set before the shape
  // enters the world.
  rec->info.record = rec.get();
  rec->info.id = rec->id;
  c.record = rec.get();
  colliders.push_back(std::move(rec));
  return *colliders.back();
}

void PhysicsWorld::Impl::ColliderEnabled(ColliderRecord& c) { MarkDirty(c); }

void PhysicsWorld::Impl::ColliderDisabled(ColliderRecord& c) {
  // At once: a disabled collider takes no part, even in the rest of this step's contact reports.
  Detach(c);
  // Clears a pending resolve; ColliderEnabled marks the collider again.
  c.dirty = false;
}

void PhysicsWorld::Impl::ReleaseCollider(ColliderRecord& c) {
  // The record owns the shape and the static object, so both must be out of the world and out of
  // the body's compound before it is freed.
  Detach(c);
  if (c.component) c.component->record = nullptr;
  std::erase_if(colliders, [&](const std::unique_ptr<ColliderRecord>& r) { return r.get() == &c; });
}

JointRecord& PhysicsWorld::Impl::EnsureJoint(Joint& j) {
  if (j.record) return *j.record;
  auto rec = std::make_unique<JointRecord>();
  rec->component = &j;
  j.record = rec.get();
  joints.push_back(std::move(rec));
  structureDirty = true;
  return *joints.back();
}

void PhysicsWorld::Impl::JointDisabled(JointRecord& j) {
  UnbuildJoint(j);
  j.dirty = false;
}

void PhysicsWorld::Impl::ReleaseJoint(JointRecord& j) {
  UnbuildJoint(j);
  // Either side may be null: the second when the joint holds to the world, both when it was not
  // yet built or its body was released.
  for (BodyRecord* b : {j.a, j.b})
    if (b) std::erase(b->joints, &j);
  if (j.component) j.component->record = nullptr;
  std::erase_if(joints, [&](const std::unique_ptr<JointRecord>& r) { return r.get() == &j; });
}

// ---- structure -------------------------------------------------------------------------------------

void PhysicsWorld::Impl::Flush() {
  // A body removed in a frame without a step must leave the order before anything walks it.
  if (orderDirty && !structureDirty) RebuildOrder();
  if (!structureDirty) return;
  // Cleared before the passes, because they can set it again. A collider that EnsureBody marks
  // behind the running index is then picked up by the next Flush.
  structureDirty = false;
  for (std::size_t i = 0; i < colliders.size(); ++i)
    if (colliders[i]->dirty) Resolve(*colliders[i]);
  // Walked by index, since EnsureBody can append to bodies while colliders or joints are handled,
  // which would invalidate iterators.
  for (std::size_t i = 0; i < bodies.size(); ++i)
    if (bodies[i]->needsRebuild) Rebuild(*bodies[i]);
  for (std::size_t i = 0; i < joints.size(); ++i)
    if (joints[i]->dirty) BuildJoint(*joints[i]);
  if (orderDirty) RebuildOrder();
}

void PhysicsWorld::Impl::DirtyAll() {
  for (auto& c : colliders)
    if (c->attached || c->dirty) MarkDirty(*c);
}

int PhysicsWorld::Impl::GroupOf(const SceneObject& object) const {
  if (groupRoots.empty()) return 0;
  for (const SceneObject* o = &object; o; o = o->Parent()) {
    auto it = groupRoots.find(o);
    // The nearest registered ancestor wins. The map is keyed by address, so the handle is checked
    // as well, in case the registered object is gone and another now has its address.
    if (it != groupRoots.end() && it->second.root.Get() == o) return it->second.group;
  }
  return 0;
}

void PhysicsWorld::Impl::MakeShape(ColliderRecord& c) {
  const Collider& comp = *c.component;
  // Mirrored objects have negative scale, but shape sizes must be positive.
  glm::vec3 s = glm::abs(comp.Object().GetTransform().LossyScale());
  std::unique_ptr<btConvexShape> shape;
  switch (comp.Shape()) {
    case ColliderShape::Box: {
      // Size (2, 1, 1) at scale (1, -3, 1) gives half extents (1, 1.5, 0.5), so thickness is 1 and
      // reach about 1.87, the distance to a corner.
      glm::vec3 half = glm::max(comp.Size() * s * 0.5f, glm::vec3(1e-3f));
      shape = std::make_unique<btBoxShape>(ToBt(half));
      c.thickness = 2.0f * std::min({half.x, half.y, half.z});
      c.reach = glm::length(half);
      break;
    }
    case ColliderShape::Sphere: {
      // A Bullet sphere cannot be stretched, so the largest axis decides and the shape is not
      // smaller than the scaled object.
      float r = std::max(1e-3f, comp.Radius() * std::max({s.x, s.y, s.z}));
      shape = std::make_unique<btSphereShape>(r);
      c.thickness = 2.0f * r;
      c.reach = r;
      break;
    }
    case ColliderShape::Capsule: {
      int axis = static_cast<int>(comp.Direction());
      float along = s[axis];
      float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      float r = std::max(1e-3f, comp.Radius() * across);
      // Height includes the caps: height 2 and radius 0.5 at scale 1 leave a segment of 1 and a
      // reach of 1. When the height is less than the diameter, the segment is 0 and the capsule
      // becomes a ball.
      float segment = std::max(0.0f, comp.Height() * along - 2.0f * r);
      if (axis == 0)
        shape = std::make_unique<btCapsuleShapeX>(r, segment);
      else if (axis == 2)
        shape = std::make_unique<btCapsuleShapeZ>(r, segment);
      else
        shape = std::make_unique<btCapsuleShape>(r, segment);
      c.thickness = 2.0f * r;
      c.reach = r + segment * 0.5f;
      break;
    }
  }
  // Lets the overlap callback get from a shape, even a compound's child, to its collider.
  shape->setUserPointer(&c.info);
  c.shape = std::move(shape);
  c.shapeDirty = false;
}

void PhysicsWorld::Impl::Detach(ColliderRecord& c) {
  if (!c.attached) return;
  // Cleared first, so a second call returns at once.
  c.attached = false;
  DropPairs(c);
  if (BodyRecord* b = c.body) {
    std::erase(b->attached, &c);
    c.body = nullptr;
    // Rebuilt now, not at the next flush: its compound must not keep a shape that may be freed.
    Rebuild(*b);
  }
  if (c.staticObject) {
    // The leaf is removed while the static object still exists; the object leaves the world before
    // it is destroyed.
    world.RemoveStatic(c.staticLeaf);
    c.staticLeaf = nullptr;
    world.removeCollisionObject(c.staticObject.get());
    c.staticObject.reset();
    std::erase(statics, &c);
  }
  std::erase(continuous, &c);
}

void PhysicsWorld::Impl::Resolve(ColliderRecord& c) {
  Detach(c);
  c.dirty = false;
  Collider& comp = *c.component;
  // An inactive collider ends here, detached and no longer dirty, until something marks it again.
  if (!comp.IsActiveAndEnabled()) return;
  if (c.shapeDirty || !c.shape) MakeShape(c);
  SceneObject& obj = comp.Object();
  c.info.layer = obj.Layer();
  c.info.group = GroupOf(obj);
  const Transform& t = obj.GetTransform();
  btTransform colliderWorld =
      ObjectPose(t) * btTransform(btQuaternion::getIdentity(), ToBt(comp.Center() * t.LossyScale()));
  if (PhysicsBody* owner = obj.GetComponentInParent<PhysicsBody>()) {
    BodyRecord& b = EnsureBody(*owner);
    c.body = &b;
    // Relative to the owner's object frame, not its centre of mass, so it stays valid when Rebuild
    // moves that centre.
    c.local = ObjectPose(owner->Object().GetTransform()).inverse() * colliderWorld;
    // Sorted by id, so child indices and the collider that supplies friction do not depend on the
    // order of resolving.
    auto at = std::lower_bound(b.attached.begin(), b.attached.end(), &c,
                               [](const ColliderRecord* x, const ColliderRecord* y) { return x->id < y->id; });
    b.attached.insert(at, &c);
    b.needsRebuild = true;
    structureDirty = true;
  } else {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(c.shape.get());
    o->setWorldTransform(colliderWorld);
    o->setFriction(comp.Friction());
    o->setRestitution(comp.Restitution());
    o->setUserPointer(static_cast<NativeOwner*>(&c));
    // Asleep, as Bullet keeps static bodies: a pair of it and a sleeping body is not even tested.
    o->setActivationState(ISLAND_SLEEPING);
    c.staticObject = std::move(o);
    c.placedPosition = t.Position();
    c.placedRotation = t.Rotation();
    world.addCollisionObject(c.staticObject.get(), static_cast<int>(Layers::Bit(c.info.layer)),
                             static_cast<int>(filter.matrix.Mask(c.info.layer)));
    c.staticLeaf = world.AddStatic(*c.staticObject);
    statics.push_back(&c);
  }
  c.attached = true;
  // Static colliders are left out of the continuous list, as they have no body to move them.
  if (comp.Continuous() && c.body) continuous.push_back(&c);
}

void PhysicsWorld::Impl::Rebuild(BodyRecord& b) {
  PhysicsBody& comp = *b.component;
  btRigidBody& rb = *b.rb;
  // The object frame's pose now, to keep it while the centre of mass moves.
  btTransform objectPose =
      b.simulated && !b.resetPose ? BodyToObject(b, rb.getWorldTransform()) : ObjectPose(comp.Object().GetTransform());
  // Leaves the world before its shape and mass change. This also unbuilds the joints, whose frames
  // depend on the old centre of mass.
  if (b.inWorld) RemoveFromWorld(b);
  b.needsRebuild = false;

  // Mass properties.
  const float mass = std::max(comp.mass, 1e-4f);
  btTransform com = btTransform::getIdentity();
  // Used when there is no collider to derive the inertia from.
  btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);
  // Mass properties can come from a chosen collider, which need not be attached to this body and
  // may not have been given a shape yet.
  if (const Collider* source = comp.massFrom.Get(); source && source->record) {
    ColliderRecord& r = *source->record;
    if (r.shapeDirty || !r.shape) MakeShape(r);
    const Transform& ct = r.component->Object().GetTransform();
    btTransform world =
        ObjectPose(ct) * btTransform(btQuaternion::getIdentity(), ToBt(r.component->Center() * ct.LossyScale()));
    com = ObjectPose(comp.Object().GetTransform()).inverse() * world;
    r.shape->calculateLocalInertia(mass, inertia);
    inertia *= comp.inertiaScale;
  } else if (b.attached.size() == 1) {
    com = b.attached[0]->local;
    b.attached[0]->shape->calculateLocalInertia(mass, inertia);
  } else if (b.attached.size() > 1) {
    // Used just for the calculation and dropped afterwards; false turns off the AABB tree it would
    // not need.
    btCompoundShape probe(false, static_cast<int>(b.attached.size()));
    std::vector<btScalar> masses;
    float volume = 0.0f;
    for (ColliderRecord* c : b.attached) volume += Volume(*c);
    for (ColliderRecord* c : b.attached) {
      probe.addChildShape(c->local, c->shape.get());
      // Mass is shared by box volume: 10 over volumes 1 and 3 gives 2.5 and 7.5.
      masses.push_back(mass * Volume(*c) / volume);
    }
    // This also turns com onto the principal axes, because Bullet stores inertia as a diagonal.
    // The body frame can therefore be rotated against the object as well as shifted.
    probe.calculatePrincipalAxisTransform(masses.data(), com, inertia);
  }
  b.SetCom(com);
  b.inertia = inertia;

  // Shape: the single collider itself when it sits at the centre of mass, else a compound.
  b.children.clear();
  // The rigid body still points at the old compound, so it is kept alive until the new shape is
  // set.
  std::unique_ptr<btCompoundShape> oldCompound = std::move(b.compound);
  b.usesCompound = false;
  b.layers = 0;
  b.mask = 0;
  b.hasContinuous = false;
  int group = -1;
  for (ColliderRecord* c : b.attached) {
    c->childLocal = com.inverse() * c->local;
    b.layers |= Layers::Bit(c->info.layer);
    b.mask |= filter.matrix.Mask(c->info.layer);
    // The body keeps a group only if its colliders agree: 2 and 2 give 2, while 2, 3 and 3 give 0.
    // The -1 marks that no collider was seen yet.
    group = group == -1 ? c->info.group : (group == c->info.group ? group : 0);
    b.hasContinuous = b.hasContinuous || c->component->Continuous();
  }
  b.group = group < 0 ? 0 : group;
  if (b.attached.empty()) {
    rb.setCollisionShape(&b.empty);
  } else {
    const btTransform& only = b.attached[0]->childLocal;
    // A quaternion with w of 1 or -1 is no rotation, hence the double absolute value.
    bool centred = b.attached.size() == 1 && only.getOrigin().length2() < 1e-12f &&
                   std::abs(std::abs(only.getRotation().getW()) - 1.0f) < 1e-7f;
    if (centred) {
      rb.setCollisionShape(b.attached[0]->shape.get());
    } else {
      b.compound = std::make_unique<btCompoundShape>(false, static_cast<int>(b.attached.size()));
      for (ColliderRecord* c : b.attached) b.compound->addChildShape(c->childLocal, c->shape.get());
      rb.setCollisionShape(b.compound.get());
      b.usesCompound = true;
    }
    // Same order as the compound's children, so ColliderAt can use Bullet's child index directly.
    b.children = b.attached;
    rb.setFriction(b.attached[0]->component->Friction());
    rb.setRestitution(b.attached[0]->component->Restitution());
  }
  oldCompound.reset();

  // Bullet's body frame is the centre of mass, so the object pose is carried over to it and the
  // object does not jump.
  btTransform pose = objectPose * com;
  rb.setWorldTransform(pose);
  rb.setInterpolationWorldTransform(pose);
  // Must follow the steps above, since it reads b.inertia and the thickness of b.children.
  ApplySettings(b);
  for (JointRecord* j : b.joints) {
    // Joint frames are given relative to the centre of mass, which may just have moved.
    j->dirty = true;
    structureDirty = true;
  }
  if (comp.IsActiveAndEnabled()) AddToWorld(b);
}

void PhysicsWorld::Impl::ApplySettings(BodyRecord& b) {
  PhysicsBody& comp = *b.component;
  btRigidBody& rb = *b.rb;
  b.dynamic = !comp.kinematic;
  if (comp.kinematic) {
    rb.setMassProps(0, btVector3(0, 0, 0));
    // Setting a mass of zero makes Bullet raise the static flag, so it is cleared after that call.
    rb.setCollisionFlags((rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                         ~btCollisionObject::CF_STATIC_OBJECT);
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb.setCollisionFlags(rb.getCollisionFlags() &
                         ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
    // Restores the inertia saved by Rebuild, so a body can turn from kinematic to dynamic without
    // a rebuild.
    rb.setMassProps(std::max(comp.mass, 1e-4f), b.inertia);
    rb.updateInertiaTensor();
    if (!comp.allowSleep)
      rb.forceActivationState(DISABLE_DEACTIVATION);
    else if (rb.getActivationState() == DISABLE_DEACTIVATION)
      rb.forceActivationState(ACTIVE_TAG);
  }
  // No gyroscopic term: it is what sets thin limbs spinning about their length, and a game body does
  // not miss it.
  rb.setFlags(rb.getFlags() & ~(BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD |
                                BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY));
  glm::bvec3 f = comp.freezeRotation;
  rb.setAngularFactor(btVector3(f.x ? 0 : 1, f.y ? 0 : 1, f.z ? 0 : 1));
  b.fullyFrozen = f.x && f.y && f.z;
  if (comp.useGravity) {
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(gravity);
  } else {
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0, 0, 0));
  }
  rb.setDamping(comp.linearDamping, comp.angularDamping);
  rb.setSleepingThresholds(comp.sleepLinear, comp.sleepAngular);
  float thinnest = 0.0f;
  // Zero means no collider seen yet. Thicknesses 0.2 and 0.5 give 0.2, and with it a motion
  // threshold and swept radius of 0.1.
  for (const ColliderRecord* c : b.children)
    thinnest = thinnest == 0.0f ? c->thickness : std::min(thinnest, c->thickness);
  if (comp.continuousMotion && thinnest > 0.0f) {
    // Swept only when a step moves it further than half its thickness, the depth at which it could
    // pass through; shallower overlaps the contacts push out. (At a sixth, every swinging hand was
    // swept every step: a sixth of a match's physics.)
    rb.setCcdMotionThreshold(thinnest / 2);
    rb.setCcdSweptSphereRadius(thinnest * 0.5f);
  } else {
    // A threshold of zero switches Bullet's swept motion off for this body.
    rb.setCcdMotionThreshold(0);
    rb.setCcdSweptSphereRadius(0);
  }
}

void PhysicsWorld::Impl::AddToWorld(BodyRecord& b) {
  btRigidBody& rb = *b.rb;
  PhysicsBody& comp = *b.component;
  if (b.resetPose) {
    btTransform pose = ObjectPose(comp.Object().GetTransform()) * b.com;
    rb.setWorldTransform(pose);
    rb.setInterpolationWorldTransform(pose);
    rb.setLinearVelocity(ToBt(comp.pendingVelocity));
    // The angular factor is 0 on frozen axes, so the starting spin about them is dropped.
    rb.setAngularVelocity(ToBt(comp.pendingAngularVelocity) * rb.getAngularFactor());
    rb.setInterpolationLinearVelocity(rb.getLinearVelocity());
    rb.setInterpolationAngularVelocity(rb.getAngularVelocity());
    // Pending velocities are used once; a later removal and return to the world keeps the body's
    // current ones.
    comp.pendingVelocity = glm::vec3(0.0f);
    comp.pendingAngularVelocity = glm::vec3(0.0f);
    rb.clearForces();
    b.resetPose = false;
    b.written = false;
    b.hasKinematicTarget = false;
  }
  world.addRigidBody(&rb, static_cast<int>(b.layers), static_cast<int>(b.mask));
  // Adding takes the world's gravity; a body that opted out keeps none.
  if (!comp.useGravity) rb.setGravity(btVector3(0, 0, 0));
  if (!b.dynamic)
    rb.forceActivationState(DISABLE_DEACTIVATION);
  else
    rb.activate(true);
  b.inWorld = true;
  b.simulated = true;
  b.SetBoth(rb.getWorldTransform());
  // BuildJoint gives up while a body is out of the world, so entering it must mark the joints for
  // another try.
  for (JointRecord* j : b.joints) {
    j->dirty = true;
    structureDirty = true;
  }
  orderDirty = true;
}

void PhysicsWorld::Impl::RemoveFromWorld(BodyRecord& b) {
  // Constraints are removed while both bodies still exist in the world. The joints stay listed on
  // the body, so they can be rebuilt when it returns.
  for (JointRecord* j : b.joints) {
    UnbuildJoint(*j);
    j->dirty = true;
    structureDirty = true;
  }
  world.removeRigidBody(b.rb.get());
  b.inWorld = false;
  orderDirty = true;
}

void PhysicsWorld::Impl::UnbuildJoint(JointRecord& j) {
  // The world holds a plain pointer to the constraint, so it is taken out before being freed.
  // Calling this on an unbuilt joint changes nothing.
  if (j.inWorld) world.removeConstraint(j.constraint.get());
  j.inWorld = false;
  j.constraint.reset();
}

void PhysicsWorld::Impl::BuildJoint(JointRecord& j) {
  // Cleared even if the joint cannot be built now; AddToWorld marks it again when a body enters.
  j.dirty = false;
  UnbuildJoint(j);
  Joint& comp = *j.component;
  if (!comp.IsActiveAndEnabled()) return;
  PhysicsBody* own = comp.Object().GetComponent<PhysicsBody>();
  if (!own) {
    if (!j.warned) comp.GetLog().Warningf("Joint on '{}' has no PhysicsBody on its object", comp.Object().Path());
    j.warned = true;
    return;
  }
  PhysicsBody* other = comp.connectedBody.Get();
  // Without this check, a joint whose partner was destroyed would be rebuilt as a joint to the
  // world.
  if (j.framesSet && j.connected && !other) return;  // its partner is gone
  BodyRecord& a = EnsureBody(*own);
  BodyRecord* b = other ? &EnsureBody(*other) : nullptr;
  if (b == &a) return;
  // The connected body may have changed since the last build, so the joint leaves the lists of
  // bodies it no longer links.
  for (BodyRecord* r : {j.a, j.b})
    if (r && r != &a && r != b) std::erase(r->joints, &j);
  j.a = &a;
  j.b = b;
  // Listed before the check below, because a body entering the world marks just the joints in its
  // own list.
  if (std::find(a.joints.begin(), a.joints.end(), &j) == a.joints.end()) a.joints.push_back(&j);
  if (b && std::find(b->joints.begin(), b->joints.end(), &j) == b->joints.end()) b->joints.push_back(&j);
  if (!a.inWorld || (b && !b->inWorld)) return;  // built when both take part

  // The frames are taken once, from the scene poses at the first complete build. Later rebuilds
  // reuse them, so the limits stay measured from the same rest pose.
  if (!j.framesSet) {
    const Transform& t = comp.Object().GetTransform();
    glm::vec3 x = glm::normalize(comp.axis);
    glm::vec3 n = comp.normal - x * glm::dot(comp.normal, x);
    // If normal is parallel to the axis, nothing is left of it. With axis (0, 1, 0) and normal (0,
    // 2, 0), n is zero and (1, 0, 0) is taken; the next line makes the substitute perpendicular
    // too.
    if (glm::length(n) < 1e-4f) n = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    n = glm::normalize(n - x * glm::dot(n, x));
    btMatrix3x3 basis;
    if (comp.type == JointType::ConeTwist) {
      glm::vec3 z = glm::cross(x, n);  // twist about X, swingSpan1 toward Y (= normal)
      // setValue takes rows, so the three axes end up as the columns of the basis.
      basis.setValue(x.x, n.x, z.x, x.y, n.y, z.y, x.z, n.z, z.z);
    } else {
      glm::vec3 y = glm::cross(x, n);  // hinge about Z (= axis), X along normal
      basis.setValue(n.x, y.x, x.x, n.y, y.y, x.y, n.z, y.z, x.z);
    }
    j.frameA = btTransform(basis, ToBt(comp.anchor * t.LossyScale()));
    btTransform worldFrame = ObjectPose(t) * j.frameA;
    // Both frames describe the same place in the world at capture. Without a partner, frame B is
    // simply that world frame.
    j.frameB = b ? ObjectPose(other->Object().GetTransform()).inverse() * worldFrame : worldFrame;
    j.framesSet = true;
    j.connected = b != nullptr;
  }
  // The stored frames are relative to the objects, while Bullet wants them relative to the centres
  // of mass, which a rebuild may have moved.
  btTransform fa = a.com.inverse() * j.frameA;
  btTransform fb = b ? b->com.inverse() * j.frameB : j.frameB;
  if (comp.type == JointType::ConeTwist) {
    std::unique_ptr<btConeTwistConstraint> c = b ? std::make_unique<btConeTwistConstraint>(*a.rb, *b->rb, fa, fb)
                                                 : std::make_unique<btConeTwistConstraint>(*a.rb, fa);
    c->setLimit(comp.swingSpan1, comp.swingSpan2, std::max(comp.twistSpan, 0.0f));
    j.constraint = std::move(c);
  } else {
    std::unique_ptr<btHingeConstraint> c =
        b ? std::make_unique<btHingeConstraint>(*a.rb, *b->rb, fa, fb) : std::make_unique<btHingeConstraint>(*a.rb, fa);
    c->setLimit(comp.lowerLimit, comp.upperLimit);
    j.constraint = std::move(c);
  }
  // True stops the linked bodies from colliding with each other.
  world.addConstraint(j.constraint.get(), true);
  j.inWorld = true;
}

void PhysicsWorld::Impl::RebuildOrder() {
  orderDirty = false;
  order.clear();
  int deepest = -1;
  for (auto& b : bodies) {
    if (!b->inWorld) continue;
    int depth = 0;
    // Depth counts scene ancestors, whether or not they have bodies, so a parent's body comes
    // before its child's.
    for (const SceneObject* o = b->component->Object().Parent(); o; o = o->Parent()) ++depth;
    b->depth = depth;
    deepest = std::max(deepest, depth);
  }
  // Shallowest first, creation order within a depth: a pass per depth (a fighter's tree is a handful
  // deep) keeps that order with no buffer, where std::stable_sort took one from the heap each time.
  for (int depth = 0; depth <= deepest; ++depth)
    for (auto& b : bodies)
      if (b->inWorld && b->depth == depth) order.push_back(b.get());
}

void PhysicsWorld::Impl::DropPairs(const ColliderRecord& c) {
  // Pairs hold plain pointers to records, so they must go before a collider leaves or is freed.
  std::erase_if(pairs, [&](const PairState& p) { return p.first == &c || p.second == &c; });
}

// ---- helpers ---------------------------------------------------------------------------------------

bool PhysicsWorld::Impl::TakesPart(const ColliderRecord& c) const {
  if (!c.attached || !c.component || !c.component->IsActiveAndEnabled()) return false;
  // A collider on a body counts only while that body is simulated; one without a body needs its
  // static object.
  return c.body ? c.body->inWorld : c.staticObject != nullptr;
}

ColliderRecord* PhysicsWorld::Impl::ColliderAt(const btCollisionObject* object, int childIndex) const {
  const auto* owner = static_cast<const NativeOwner*>(object->getUserPointer());
  if (!owner) return nullptr;
  if (owner->kind == OwnerKind::Static) return const_cast<ColliderRecord*>(static_cast<const ColliderRecord*>(owner));
  if (owner->kind != OwnerKind::Body) return nullptr;
  const auto* b = static_cast<const BodyRecord*>(owner);
  // With a single shape there is no child index to trust, so the argument is ignored. A body with
  // the empty shape has no collider to return.
  if (!b->usesCompound) return b->children.empty() ? nullptr : b->children[0];
  if (childIndex < 0 || childIndex >= static_cast<int>(b->children.size())) return nullptr;
  return b->children[static_cast<std::size_t>(childIndex)];
}

btTransform PhysicsWorld::Impl::ChildWorld(const ColliderRecord& c) const {
  // childLocal is relative to the centre of mass, as is the rigid body's transform. A static
  // object already carries the collider's own pose.
  if (c.body) return c.body->rb->getWorldTransform() * c.childLocal;
  if (c.staticObject) return c.staticObject->getWorldTransform();
  return btTransform::getIdentity();
}

float PhysicsWorld::Impl::InterpolationAlpha() const {
  const Time& time = scene.GetEngine().GetTime();
  // The fraction of a fixed step that game time has run past the last one: half a step past gives
  // 0.5. The clamp prevents extrapolation.
  double a = (time.GameTime() - time.FixedTime()) / Time::kFixedDelta;
  return static_cast<float>(std::clamp(a, 0.0, 1.0));
}

void PhysicsWorld::Impl::WriteObject(BodyRecord& b, const btTransform& bodyPose) {
  Transform& t = b.component->Object().GetTransform();
  btTransform p = BodyToObject(b, bodyPose);
  t.SetPositionAndRotation(ToGlm(p.getOrigin()), ToGlm(p.getRotation()));
  // Read back from the Transform rather than from p, so the saved values are exactly what it
  // reports after its own conversions.
  b.writtenPosition = t.Position();
  b.writtenRotation = t.Rotation();
  b.written = true;
}

}  // namespace rb
