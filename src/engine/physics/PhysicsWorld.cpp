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

// Bullet asks this about every pair of compound children (and a compound child against a plain shape):
// the shapes carry their collider's layer, ignore group and id, so children of one body are filtered
// and reported each on its own. Stateless, so every world and engine in the process can share it.
bool ChildShapesMayCollide(const btCollisionShape* a, const btCollisionShape* b) {
  const auto* ia = static_cast<const ShapeInfo*>(a->getUserPointer());
  const auto* ib = static_cast<const ShapeInfo*>(b->getUserPointer());
  if (!ia || !ib || ia->filter != ib->filter || !ia->filter) return true;
  return ia->filter->Allowed(*ia, *ib);
}

void InstallChildFilter() {
  gCompoundChildShapePairCallback = &ChildShapesMayCollide;
  gCompoundCompoundChildShapePairCallback = &ChildShapesMayCollide;
}

bool SamePose(const glm::vec3& p, const glm::quat& r, const glm::vec3& q, const glm::quat& s) {
  return p == q && r.x == s.x && r.y == s.y && r.z == s.z && r.w == s.w;
}

float Volume(const ColliderRecord& c) {
  const btConvexShape& s = *c.shape;
  btVector3 mn, mx;
  s.getAabb(btTransform::getIdentity(), mn, mx);
  btVector3 d = mx - mn;
  return std::max(1e-6f, static_cast<float>(d.x() * d.y() * d.z()));
}

// Smallest closest-point distance between two convex shapes (negative when they overlap).
float ShapeDistance(const btConvexShape& a, const btTransform& ta, const btConvexShape& b, const btTransform& tb) {
  btVoronoiSimplexSolver simplex;
  btGjkEpaPenetrationDepthSolver epa;
  btGjkPairDetector gjk(&a, &b, &simplex, &epa);
  btDiscreteCollisionDetectorInterface::ClosestPointInput in;
  in.m_transformA = ta;
  in.m_transformB = tb;
  btPointCollector out;
  gjk.getClosestPoints(in, out, nullptr);
  return out.m_hasResult ? static_cast<float>(out.m_distance) : 1e9f;
}

}  // namespace

// ---- the solver's islands --------------------------------------------------------------------------

namespace {

int IslandOf(const btTypedConstraint* c) {
  const btCollisionObject& a = c->getRigidBodyA();
  return a.getIslandTag() >= 0 ? a.getIslandTag() : c->getRigidBodyB().getIslandTag();
}

struct ByIsland {
  bool operator()(const btTypedConstraint* l, const btTypedConstraint* r) const { return IslandOf(l) < IslandOf(r); }
};

// Bullet's in-place island callback (batches of at least m_minimumSolverBatchSize rows), with the
// island's joints found by binary search in the sorted list.
class IslandSolver : public btSimulationIslandManager::IslandCallback {
 public:
  IslandSolver(btContactSolverInfo& info, btConstraintSolver& solver, btTypedConstraint** sorted, int count,
               btIDebugDraw* draw, btDispatcher* dispatcher, SolverWorld::Batch& batch)
      : info(info), solver(solver), sorted(sorted), count(count), draw(draw), dispatcher(dispatcher),
        batchBodies(batch.bodies), batchManifolds(batch.manifolds), batchJoints(batch.joints) {}

  void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                     int islandId) override {
    if (islandId < 0) {
      solver.solveGroup(bodies, numBodies, manifolds, numManifolds, sorted, count, info, draw, dispatcher);
      return;
    }
    btTypedConstraint** end = sorted + count;
    btTypedConstraint** first =
        std::lower_bound(sorted, end, islandId, [](const btTypedConstraint* c, int id) { return IslandOf(c) < id; });
    btTypedConstraint** last =
        std::upper_bound(first, end, islandId, [](int id, const btTypedConstraint* c) { return id < IslandOf(c); });
    int joints = static_cast<int>(last - first);
    if (info.m_minimumSolverBatchSize <= 1) {
      solver.solveGroup(bodies, numBodies, manifolds, numManifolds, joints ? first : nullptr, joints, info, draw,
                        dispatcher);
      return;
    }
    for (int i = 0; i < numBodies; ++i) batchBodies.push_back(bodies[i]);
    for (int i = 0; i < numManifolds; ++i) batchManifolds.push_back(manifolds[i]);
    for (int i = 0; i < joints; ++i) batchJoints.push_back(first[i]);
    if (batchJoints.size() + batchManifolds.size() > info.m_minimumSolverBatchSize) Flush();
  }

  void Flush() {
    solver.solveGroup(batchBodies.size() ? &batchBodies[0] : nullptr, batchBodies.size(),
                      batchManifolds.size() ? &batchManifolds[0] : nullptr, batchManifolds.size(),
                      batchJoints.size() ? &batchJoints[0] : nullptr, batchJoints.size(), info, draw, dispatcher);
    batchBodies.resize(0);
    batchManifolds.resize(0);
    batchJoints.resize(0);
  }

 private:
  btContactSolverInfo& info;
  btConstraintSolver& solver;
  btTypedConstraint** sorted;
  int count;
  btIDebugDraw* draw;
  btDispatcher* dispatcher;
  btAlignedObjectArray<btCollisionObject*>& batchBodies;
  btAlignedObjectArray<btPersistentManifold*>& batchManifolds;
  btAlignedObjectArray<btTypedConstraint*>& batchJoints;
};

}  // namespace

void SolverWorld::solveConstraints(btContactSolverInfo& solverInfo) {
  m_sortedConstraints.resize(m_constraints.size());
  for (int i = 0; i < m_constraints.size(); ++i) m_sortedConstraints[i] = m_constraints[i];
  m_sortedConstraints.quickSort(ByIsland());
  btTypedConstraint** sorted = m_sortedConstraints.size() ? &m_sortedConstraints[0] : nullptr;
  batch.bodies.resize(0);
  batch.manifolds.resize(0);
  batch.joints.resize(0);
  IslandSolver islands(solverInfo, *m_constraintSolver, sorted, m_sortedConstraints.size(), getDebugDrawer(),
                       getDispatcher(), batch);
  m_constraintSolver->prepareSolve(getNumCollisionObjects(), getDispatcher()->getNumManifolds());
  m_islandManager->buildAndProcessIslands(getDispatcher(), this, &islands);
  islands.Flush();
  m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
}

namespace {

// Two of Bullet's convex algorithms on one manifold: the plain one while the pair has no points or
// enough of them, the perturbing one while it touches with fewer than three.
class TurningPairAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  TurningPairAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                       const btCollisionObjectWrapper* b, btConvexPenetrationDepthSolver* depth)
      : btActivatingCollisionAlgorithm(ci, a, b),
        manifold(ci.m_dispatcher1->getNewManifold(a->getCollisionObject(), b->getCollisionObject())),
        plain(manifold, ci, a, b, depth, 0, 0),
        perturbing(manifold, ci, a, b, depth, kPerturbations, kEnoughPoints) {}
  ~TurningPairAlgorithm() override {
    if (manifold) m_dispatcher->releaseManifold(manifold);
  }
  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    out->setPersistentManifold(manifold);
    if (manifold->getNumContacts() == 0) plain.processCollision(a, b, info, out);
    int n = manifold->getNumContacts();
    if (n > 0 && n < kEnoughPoints)
      perturbing.processCollision(a, b, info, out);
    else if (n >= kEnoughPoints)
      plain.processCollision(a, b, info, out);
    out->refreshContactPoints();  // the inner algorithms leave that to the manifold's owner
  }
  btScalar calculateTimeOfImpact(btCollisionObject* a, btCollisionObject* b, const btDispatcherInfo& info,
                                 btManifoldResult* out) override {
    return plain.calculateTimeOfImpact(a, b, info, out);
  }
  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (manifold) manifolds.push_back(manifold);
  }

 private:
  static constexpr int kPerturbations = 3;
  static constexpr int kEnoughPoints = 3;
  btPersistentManifold* manifold;
  btConvexConvexAlgorithm plain;
  btConvexConvexAlgorithm perturbing;
};

}  // namespace

btCollisionAlgorithm* ConvexPairCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                     const btCollisionObjectWrapper* a,
                                                                     const btCollisionObjectWrapper* b) {
  auto turns = [](const btCollisionObjectWrapper* w) {
    const btRigidBody* rb = btRigidBody::upcast(w->getCollisionObject());
    return rb && !rb->isStaticOrKinematicObject() && rb->getAngularFactor().length2() > 0;
  };
  if (turns(a) || turns(b)) {
    // Larger than the dispatcher's pool blocks: from the heap, which the dispatcher frees it back to.
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TurningPairAlgorithm));
    return new (mem) TurningPairAlgorithm(ci, a, b, &depth);
  }
  void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(btConvexConvexAlgorithm));
  return new (mem) btConvexConvexAlgorithm(ci.m_manifold, ci, a, b, &depth, 0, 0);
}

btTransform ObjectPose(const Transform& t) { return ToBt(t.Position(), t.Rotation()); }

btTransform BodyToObject(const BodyRecord& b, const btTransform& bodyPose) { return bodyPose * b.com.inverse(); }

// ---- the world -------------------------------------------------------------------------------------

namespace {
// The dispatcher's pool holds our own pair algorithm too, so pairs that come and go as fighters move
// about take their memory from it rather than from the heap.
btDefaultCollisionConstructionInfo CollisionInfo() {
  btDefaultCollisionConstructionInfo info;
  info.m_customCollisionAlgorithmMaxElementSize = static_cast<int>(sizeof(TurningPairAlgorithm));
  return info;
}
}  // namespace

PhysicsWorld::Impl::Impl(Scene& s)
    : scene(s), config(CollisionInfo()), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
  InstallChildFilter();
  const int convex[] = {SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE};
  for (int x : convex)
    for (int y : convex)
      if (x != y || x == CAPSULE_SHAPE_PROXYTYPE)  // sphere-sphere and box-box keep Bullet's own algorithms
        dispatcher.registerCollisionCreateFunc(x, y, &convexPairs);
  overlapFilter.impl = this;
  world.getPairCache()->setOverlapFilterCallback(&overlapFilter);
  world.setGravity(gravity);
  world.getSolverInfo().m_numIterations = 10;
  // Bullet's own deactivation is per body and deterministic; keep its defaults.
}

PhysicsWorld::Impl::~Impl() {
  // Components release their records as the scene unloads; whatever is left goes here, constraints first.
  for (auto& j : joints)
    if (j->inWorld) world.removeConstraint(j->constraint.get());
  for (auto& b : bodies)
    if (b->inWorld) world.removeRigidBody(b->rb.get());
  for (auto& c : colliders)
    if (c->staticObject) world.removeCollisionObject(c->staticObject.get());
  for (auto& c : colliders)
    if (c->component) c->component->record = nullptr;
  for (auto& b : bodies)
    if (b->component) b->component->record = nullptr;
  for (auto& j : joints)
    if (j->component) j->component->record = nullptr;
}

bool PhysicsWorld::Impl::OverlapFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
      !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  return impl->ObjectsMayCollide(*static_cast<const btCollisionObject*>(p0->m_clientObject),
                                 *static_cast<const btCollisionObject*>(p1->m_clientObject));
}

bool PhysicsWorld::Impl::ObjectsMayCollide(const btCollisionObject& a, const btCollisionObject& b) const {
  const auto* oa = static_cast<const NativeOwner*>(a.getUserPointer());
  const auto* ob = static_cast<const NativeOwner*>(b.getUserPointer());
  if (!oa || !ob) return true;
  struct Summary {
    const ShapeInfo* single = nullptr;
    int group = 0;
    bool dynamic = false;
  };
  auto summarize = [](const NativeOwner* o) {
    Summary s;
    if (o->kind == OwnerKind::Body) {
      const auto* b = static_cast<const BodyRecord*>(o);
      if (!b->usesCompound && b->children.size() == 1) s.single = &b->children[0]->info;
      s.group = b->group;
      s.dynamic = b->dynamic;
    } else if (o->kind == OwnerKind::Static) {
      const auto* c = static_cast<const ColliderRecord*>(o);
      s.single = &c->info;
      s.group = c->info.group;
    } else {
      s.dynamic = true;  // queries test everything their callback lets through
    }
    return s;
  };
  Summary sa = summarize(oa), sb = summarize(ob);
  // Only a moving body makes contacts: kinematic and static things pass through each other.
  if (!sa.dynamic && !sb.dynamic) return false;
  if (sa.group != 0 && sa.group == sb.group) return false;
  if (sa.single && sb.single) return filter.Allowed(*sa.single, *sb.single);
  return true;  // compounds: their children are filtered one by one
}

// ---- components ------------------------------------------------------------------------------------

BodyRecord& PhysicsWorld::Impl::EnsureBody(PhysicsBody& body) {
  if (body.record) return *body.record;
  auto rec = std::make_unique<BodyRecord>();
  rec->component = &body;
  rec->id = nextBodyId++;
  btRigidBody::btRigidBodyConstructionInfo info(body.mass, nullptr, &rec->empty);
  rec->rb = std::make_unique<btRigidBody>(info);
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
  b.resetPose = true;
  b.needsRebuild = true;
  structureDirty = true;
}

void PhysicsWorld::Impl::BodyDisabled(BodyRecord& b) {
  if (b.inWorld) RemoveFromWorld(b);
  for (ColliderRecord* c : b.attached) DropPairs(*c);
  orderDirty = true;
}

void PhysicsWorld::Impl::ReleaseBody(BodyRecord& b) {
  if (b.inWorld) RemoveFromWorld(b);
  for (JointRecord* j : b.joints) {
    UnbuildJoint(*j);
    if (j->a == &b) j->a = nullptr;
    if (j->b == &b) j->b = nullptr;
    j->dirty = true;
  }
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
  std::erase_if(bodies, [&](const std::unique_ptr<BodyRecord>& r) { return r.get() == &b; });
  orderDirty = true;
  structureDirty = true;
}

void PhysicsWorld::Impl::BodySettingsChanged(BodyRecord& b, bool readd) {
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
  c.dirty = false;
}

void PhysicsWorld::Impl::ReleaseCollider(ColliderRecord& c) {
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
  structureDirty = false;
  for (std::size_t i = 0; i < colliders.size(); ++i)
    if (colliders[i]->dirty) Resolve(*colliders[i]);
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
    if (it != groupRoots.end() && it->second.root.Get() == o) return it->second.group;
  }
  return 0;
}

void PhysicsWorld::Impl::MakeShape(ColliderRecord& c) {
  const Collider& comp = *c.component;
  glm::vec3 s = glm::abs(comp.Object().GetTransform().LossyScale());
  std::unique_ptr<btConvexShape> shape;
  switch (comp.Shape()) {
    case ColliderShape::Box: {
      glm::vec3 half = glm::max(comp.Size() * s * 0.5f, glm::vec3(1e-3f));
      shape = std::make_unique<btBoxShape>(ToBt(half));
      c.thickness = 2.0f * std::min({half.x, half.y, half.z});
      c.reach = glm::length(half);
      break;
    }
    case ColliderShape::Sphere: {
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
  shape->setUserPointer(&c.info);
  c.shape = std::move(shape);
  c.shapeDirty = false;
}

void PhysicsWorld::Impl::Detach(ColliderRecord& c) {
  if (!c.attached) return;
  c.attached = false;
  DropPairs(c);
  if (BodyRecord* b = c.body) {
    std::erase(b->attached, &c);
    c.body = nullptr;
    // Rebuilt now, not at the next flush: its compound must not keep a shape that may be freed.
    Rebuild(*b);
  }
  if (c.staticObject) {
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
    c.local = ObjectPose(owner->Object().GetTransform()).inverse() * colliderWorld;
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
    statics.push_back(&c);
  }
  c.attached = true;
  if (comp.Continuous() && c.body) continuous.push_back(&c);
}

void PhysicsWorld::Impl::Rebuild(BodyRecord& b) {
  PhysicsBody& comp = *b.component;
  btRigidBody& rb = *b.rb;
  // The object frame's pose now, to keep it while the centre of mass moves.
  btTransform objectPose =
      b.simulated && !b.resetPose ? BodyToObject(b, rb.getWorldTransform()) : ObjectPose(comp.Object().GetTransform());
  if (b.inWorld) RemoveFromWorld(b);
  b.needsRebuild = false;

  // Mass properties.
  const float mass = std::max(comp.mass, 1e-4f);
  btTransform com = btTransform::getIdentity();
  btVector3 inertia(0.1f * mass, 0.1f * mass, 0.1f * mass);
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
    btCompoundShape probe(false, static_cast<int>(b.attached.size()));
    std::vector<btScalar> masses;
    float volume = 0.0f;
    for (ColliderRecord* c : b.attached) volume += Volume(*c);
    for (ColliderRecord* c : b.attached) {
      probe.addChildShape(c->local, c->shape.get());
      masses.push_back(mass * Volume(*c) / volume);
    }
    probe.calculatePrincipalAxisTransform(masses.data(), com, inertia);
  }
  b.com = com;
  b.inertia = inertia;

  // Shape: the single collider itself when it sits at the centre of mass, else a compound.
  b.children.clear();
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
    group = group == -1 ? c->info.group : (group == c->info.group ? group : 0);
    b.hasContinuous = b.hasContinuous || c->component->Continuous();
  }
  b.group = group < 0 ? 0 : group;
  if (b.attached.empty()) {
    rb.setCollisionShape(&b.empty);
  } else {
    const btTransform& only = b.attached[0]->childLocal;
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
    b.children = b.attached;
    rb.setFriction(b.attached[0]->component->Friction());
    rb.setRestitution(b.attached[0]->component->Restitution());
  }
  oldCompound.reset();

  btTransform pose = objectPose * com;
  rb.setWorldTransform(pose);
  rb.setInterpolationWorldTransform(pose);
  ApplySettings(b);
  for (JointRecord* j : b.joints) {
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
    rb.setCollisionFlags((rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT) &
                         ~btCollisionObject::CF_STATIC_OBJECT);
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb.setCollisionFlags(rb.getCollisionFlags() &
                         ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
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
  for (const ColliderRecord* c : b.children)
    thinnest = thinnest == 0.0f ? c->thickness : std::min(thinnest, c->thickness);
  if (comp.continuousMotion && thinnest > 0.0f) {
    // Swept only when a step moves it further than half its thickness, the depth at which it could
    // pass through; shallower overlaps the contacts push out. (At a sixth, every swinging hand was
    // swept every step: a sixth of a match's physics.)
    rb.setCcdMotionThreshold(thinnest / 2);
    rb.setCcdSweptSphereRadius(thinnest * 0.5f);
  } else {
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
    rb.setAngularVelocity(ToBt(comp.pendingAngularVelocity) * rb.getAngularFactor());
    rb.setInterpolationLinearVelocity(rb.getLinearVelocity());
    rb.setInterpolationAngularVelocity(rb.getAngularVelocity());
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
  b.prev = b.cur = rb.getWorldTransform();
  for (JointRecord* j : b.joints) {
    j->dirty = true;
    structureDirty = true;
  }
  orderDirty = true;
}

void PhysicsWorld::Impl::RemoveFromWorld(BodyRecord& b) {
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
  if (j.inWorld) world.removeConstraint(j.constraint.get());
  j.inWorld = false;
  j.constraint.reset();
}

void PhysicsWorld::Impl::BuildJoint(JointRecord& j) {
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
  if (j.framesSet && j.connected && !other) return;  // its partner is gone
  BodyRecord& a = EnsureBody(*own);
  BodyRecord* b = other ? &EnsureBody(*other) : nullptr;
  if (b == &a) return;
  for (BodyRecord* r : {j.a, j.b})
    if (r && r != &a && r != b) std::erase(r->joints, &j);
  j.a = &a;
  j.b = b;
  if (std::find(a.joints.begin(), a.joints.end(), &j) == a.joints.end()) a.joints.push_back(&j);
  if (b && std::find(b->joints.begin(), b->joints.end(), &j) == b->joints.end()) b->joints.push_back(&j);
  if (!a.inWorld || (b && !b->inWorld)) return;  // built when both take part

  if (!j.framesSet) {
    const Transform& t = comp.Object().GetTransform();
    glm::vec3 x = glm::normalize(comp.axis);
    glm::vec3 n = comp.normal - x * glm::dot(comp.normal, x);
    if (glm::length(n) < 1e-4f) n = std::abs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    n = glm::normalize(n - x * glm::dot(n, x));
    btMatrix3x3 basis;
    if (comp.type == JointType::ConeTwist) {
      glm::vec3 z = glm::cross(x, n);  // twist about X, swingSpan1 toward Y (= normal)
      basis.setValue(x.x, n.x, z.x, x.y, n.y, z.y, x.z, n.z, z.z);
    } else {
      glm::vec3 y = glm::cross(x, n);  // hinge about Z (= axis), X along normal
      basis.setValue(n.x, y.x, x.x, n.y, y.y, x.y, n.z, y.z, x.z);
    }
    j.frameA = btTransform(basis, ToBt(comp.anchor * t.LossyScale()));
    btTransform worldFrame = ObjectPose(t) * j.frameA;
    j.frameB = b ? ObjectPose(other->Object().GetTransform()).inverse() * worldFrame : worldFrame;
    j.framesSet = true;
    j.connected = b != nullptr;
  }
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
  world.addConstraint(j.constraint.get(), true);
  j.inWorld = true;
}

void PhysicsWorld::Impl::RebuildOrder() {
  orderDirty = false;
  order.clear();
  for (auto& b : bodies) {
    if (!b->inWorld) continue;
    int depth = 0;
    for (const SceneObject* o = b->component->Object().Parent(); o; o = o->Parent()) ++depth;
    b->depth = depth;
    order.push_back(b.get());
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const BodyRecord* x, const BodyRecord* y) { return x->depth < y->depth; });
}

void PhysicsWorld::Impl::DropPairs(const ColliderRecord& c) {
  std::erase_if(pairs, [&](const PairState& p) { return p.first == &c || p.second == &c; });
}

// ---- helpers ---------------------------------------------------------------------------------------

bool PhysicsWorld::Impl::TakesPart(const ColliderRecord& c) const {
  if (!c.attached || !c.component || !c.component->IsActiveAndEnabled()) return false;
  return c.body ? c.body->inWorld : c.staticObject != nullptr;
}

ColliderRecord* PhysicsWorld::Impl::ColliderAt(const btCollisionObject* object, int childIndex) const {
  const auto* owner = static_cast<const NativeOwner*>(object->getUserPointer());
  if (!owner) return nullptr;
  if (owner->kind == OwnerKind::Static) return const_cast<ColliderRecord*>(static_cast<const ColliderRecord*>(owner));
  if (owner->kind != OwnerKind::Body) return nullptr;
  const auto* b = static_cast<const BodyRecord*>(owner);
  if (!b->usesCompound) return b->children.empty() ? nullptr : b->children[0];
  if (childIndex < 0 || childIndex >= static_cast<int>(b->children.size())) return nullptr;
  return b->children[static_cast<std::size_t>(childIndex)];
}

btTransform PhysicsWorld::Impl::ChildWorld(const ColliderRecord& c) const {
  if (c.body) return c.body->rb->getWorldTransform() * c.childLocal;
  if (c.staticObject) return c.staticObject->getWorldTransform();
  return btTransform::getIdentity();
}

float PhysicsWorld::Impl::InterpolationAlpha() const {
  const Time& time = scene.GetEngine().GetTime();
  double a = (time.GameTime() - time.FixedTime()) / Time::kFixedDelta;
  return static_cast<float>(std::clamp(a, 0.0, 1.0));
}

void PhysicsWorld::Impl::WriteObject(BodyRecord& b, const btTransform& bodyPose) {
  Transform& t = b.component->Object().GetTransform();
  btTransform p = BodyToObject(b, bodyPose);
  t.SetPositionAndRotation(ToGlm(p.getOrigin()), ToGlm(p.getRotation()));
  b.writtenPosition = t.Position();
  b.writtenRotation = t.Rotation();
  b.written = true;
}

// ---- steps -----------------------------------------------------------------------------------------

void PhysicsWorld::Impl::Step(double dt) {
  // A collider whose object changed layer is placed again.
  for (auto& c : colliders)
    if (c->attached && c->component->Object().Layer() != c->info.layer) MarkDirty(*c);
  Flush();
  ++steps;
  PreStep();
  world.stepSimulation(static_cast<btScalar>(dt), 0);
  PostStep();
  Sweeps();
  Contacts();
  Dispatch();
}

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
        b->hasKinematicTarget = false;
        moved = true;
      }
      if (moved) {
        rb.setWorldTransform(pose);
        if ((pose.getOrigin() - rb.getInterpolationWorldTransform().getOrigin()).length() > kTeleportDistance)
          rb.setInterpolationWorldTransform(pose);
      }
    } else if (comp.sync == BodySync::Auto && b->written) {
      const Transform& t = comp.Object().GetTransform();
      glm::vec3 p = t.Position();
      glm::quat r = t.Rotation();
      if (!SamePose(p, r, b->writtenPosition, b->writtenRotation)) {
        // Game code moved the object: the body goes there, keeping its velocity.
        btTransform pose = ToBt(p, r) * b->com;
        rb.setWorldTransform(pose);
        rb.setInterpolationWorldTransform(pose);
        rb.activate(true);
      }
    }
    b->prev = rb.getWorldTransform();
  }
  for (ColliderRecord* c : statics) {
    const Transform& t = c->component->Object().GetTransform();
    glm::vec3 p = t.Position();
    glm::quat r = t.Rotation();
    if (SamePose(p, r, c->placedPosition, c->placedRotation)) continue;
    c->placedPosition = p;
    c->placedRotation = r;
    c->staticObject->setWorldTransform(
        ToBt(p, r) * btTransform(btQuaternion::getIdentity(), ToBt(c->component->Center() * t.LossyScale())));
    world.updateSingleAabb(c->staticObject.get());
  }
  for (ColliderRecord* c : continuous) c->sweepFrom = ChildWorld(*c);
}

void PhysicsWorld::Impl::PostStep() {
  for (BodyRecord* b : order) {
    btRigidBody& rb = *b->rb;
    if (b->dynamic && b->fullyFrozen) {
      // Bullet renormalises rotations every step; a fully frozen body keeps its rotation bit for bit.
      btTransform t = rb.getWorldTransform();
      t.setBasis(b->prev.getBasis());
      rb.setWorldTransform(t);
      rb.setInterpolationWorldTransform(t);
      rb.setAngularVelocity(btVector3(0, 0, 0));
    }
    b->cur = rb.getWorldTransform();
    if (b->dynamic && b->component->sync == BodySync::Auto) WriteObject(*b, b->cur);
  }
}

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
  std::vector<Touch> found;
  for (ColliderRecord* c : continuous) {
    if (!TakesPart(*c)) continue;
    btTransform from = c->sweepFrom;
    btTransform to = ChildWorld(*c);
    float travel = static_cast<float>((to.getOrigin() - from.getOrigin()).length());
    btQuaternion dq = to.getRotation() * from.getRotation().inverse();
    float angle = static_cast<float>(dq.getAngleShortestPath());
    travel += angle * c->reach;
    float stepLength = 0.5f * std::max(c->thickness, 1e-3f);
    if (travel <= stepLength) continue;
    int samples = std::min(16, static_cast<int>(std::ceil(travel / stepLength)));
    btCollisionObject query;
    query.setCollisionShape(c->shape.get());
    NativeOwner queryOwner(OwnerKind::Query);
    query.setUserPointer(&queryOwner);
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

void PhysicsWorld::Impl::Contacts() {
  // Swept touches were gathered first (into `touches`); the step's manifolds follow.
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int n = m->getNumContacts();
    if (n == 0) continue;
    for (int k = 0; k < n; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      if (p.getDistance() > kTouchDistance) continue;
      ColliderRecord* ca = ColliderAt(m->getBody0(), p.m_index0);
      ColliderRecord* cb = ColliderAt(m->getBody1(), p.m_index1);
      if (!ca || !cb || ca == cb) continue;
      Touch t{};
      t.swept = false;
      t.point.distance = p.getDistance();
      // Bullet's normal points from body1 toward body0.
      if (ca->id < cb->id) {
        t.first = ca;
        t.second = cb;
        t.point.normal = p.m_normalWorldOnB;
        t.point.onFirst = p.getPositionWorldOnA();
        t.point.onSecond = p.getPositionWorldOnB();
      } else {
        t.first = cb;
        t.second = ca;
        t.point.normal = -p.m_normalWorldOnB;
        t.point.onFirst = p.getPositionWorldOnB();
        t.point.onSecond = p.getPositionWorldOnA();
      }
      t.key = FilterData::Key(ca->id, cb->id);
      touches.push_back(t);
    }
  }
  std::stable_sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });

  // Merge with the pairs that were touching: new keys begin; old keys without points this step are
  // kept while their shapes stay within kSeparationDistance.
  nextPairs.clear();
  begins.clear();
  std::size_t i = 0, j = 0;
  while (i < touches.size() || j < pairs.size()) {
    if (j >= pairs.size() || (i < touches.size() && touches[i].key < pairs[j].key)) {
      std::size_t end = i;
      while (end < touches.size() && touches[end].key == touches[i].key) ++end;
      begins.push_back({i, end});
      // Swept pairs too: a blade that ends its step still in the body must not begin a second time.
      nextPairs.push_back({touches[i].key, touches[i].first, touches[i].second});
      i = end;
    } else if (i >= touches.size() || pairs[j].key < touches[i].key) {
      const PairState& p = pairs[j++];
      if (!TakesPart(*p.first) || !TakesPart(*p.second)) continue;
      float d = ShapeDistance(*p.first->shape, ChildWorld(*p.first), *p.second->shape, ChildWorld(*p.second));
      if (d <= kSeparationDistance) nextPairs.push_back(p);
    } else {
      std::uint64_t key = touches[i].key;
      while (i < touches.size() && touches[i].key == key) ++i;
      nextPairs.push_back(pairs[j++]);
    }
  }
  pairs.swap(nextPairs);
}

void PhysicsWorld::Impl::Dispatch() {
  if (begins.empty()) {
    touches.clear();
    return;
  }
  // Handlers may disable colliders, start scene loads or spawn objects; the begins were settled first.
  std::vector<Touch> local;
  local.swap(touches);
  std::vector<Begin> list;
  list.swap(begins);
  auto deliver = [](SceneObject& object, const Contact& contact) {
    const auto& comps = object.Components();
    std::size_t count = comps.size();
    for (std::size_t i = 0; i < count && i < object.Components().size(); ++i) {
      Behaviour* b = object.Components()[i].get();
      if (b->Started() && b->IsActiveAndEnabled()) b->OnContactBegin(contact);
    }
  };
  Contact contact;
  for (const Begin& begin : list) {
    ColliderRecord* first = local[begin.from].first;
    ColliderRecord* second = local[begin.from].second;
    bool swept = true;
    for (std::size_t k = begin.from; k < begin.to; ++k) swept = swept && local[k].swept;
    for (int side = 0; side < 2; ++side) {
      // Checked before each side: a handler may have switched either collider off.
      if (!TakesPart(*first) || !TakesPart(*second)) break;
      ColliderRecord* self = side == 0 ? first : second;
      ColliderRecord* other = side == 0 ? second : first;
      contact.collider = self->component;
      contact.body = self->body ? self->body->component : nullptr;
      contact.other = other->component;
      contact.otherBody = other->body ? other->body->component : nullptr;
      contact.swept = swept;
      contact.points.clear();
      for (std::size_t k = begin.from; k < begin.to; ++k) {
        const TouchPoint& p = local[k].point;
        ContactPoint cp;
        cp.position = ToGlm(side == 0 ? p.onSecond : p.onFirst);
        cp.normal = glm::normalize(ToGlm(side == 0 ? p.normal : -p.normal));
        cp.separation = p.distance;
        // Bullet's extra points for a new pair can fall on one spot (a sphere on a floor): one is enough.
        bool repeat = false;
        for (const ContactPoint& q : contact.points)
          repeat = repeat || glm::dot(q.position - cp.position, q.position - cp.position) < kSamePoint * kSamePoint;
        if (!repeat) contact.points.push_back(cp);
      }
      deliver(self->component->Object(), contact);
    }
  }
  local.clear();
  touches.swap(local);  // keep the capacity
  touches.clear();
}

void PhysicsWorld::Impl::Interpolate() {
  if (orderDirty) RebuildOrder();  // bodies may have gone since the last step
  float alpha = -1.0f;
  for (BodyRecord* b : order) {
    PhysicsBody& comp = *b->component;
    if (!comp.interpolate || !b->dynamic || comp.sync != BodySync::Auto || !b->written) continue;
    const Transform& t = comp.Object().GetTransform();
    if (!SamePose(t.Position(), t.Rotation(), b->writtenPosition, b->writtenRotation)) continue;  // moved by hand
    if (alpha < 0.0f) alpha = InterpolationAlpha();
    btTransform pose(b->prev.getRotation().slerp(b->cur.getRotation(), alpha),
                     b->prev.getOrigin().lerp(b->cur.getOrigin(), alpha));
    WriteObject(*b, pose);
  }
}

// ---- the public face -------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene) : impl(std::make_unique<Impl>(scene)) {}

PhysicsWorld::~PhysicsWorld() = default;

const LayerMatrix& PhysicsWorld::Matrix() const { return impl->filter.matrix; }

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (impl->filter.matrix.Collides(a, b) == collide) return;
  impl->filter.matrix.SetCollides(a, b, collide);
  impl->DirtyAll();
}

glm::vec3 PhysicsWorld::Gravity() const { return ToGlm(impl->gravity); }

void PhysicsWorld::SetGravity(const glm::vec3& g) {
  impl->gravity = ToBt(g);
  impl->world.setGravity(impl->gravity);
  for (auto& b : impl->bodies)
    if (b->component->UseGravity()) b->rb->setGravity(impl->gravity);
}

int PhysicsWorld::SolverIterations() const { return impl->world.getSolverInfo().m_numIterations; }

void PhysicsWorld::SetSolverIterations(int n) { impl->world.getSolverInfo().m_numIterations = std::max(1, n); }

std::int64_t PhysicsWorld::StepCount() const { return impl->steps; }

void PhysicsWorld::PhysicsStep(double dt) { impl->Step(dt); }

void PhysicsWorld::AnimationUpdate(double) { impl->Interpolate(); }

btDiscreteDynamicsWorld& PhysicsWorld::Native() {
  impl->Flush();
  return impl->world;
}

std::size_t PhysicsWorld::BodyCount() const {
  return static_cast<std::size_t>(std::count_if(impl->bodies.begin(), impl->bodies.end(),
                                                [](const std::unique_ptr<BodyRecord>& b) { return b->inWorld; }));
}

std::size_t PhysicsWorld::ColliderCount() const {
  return static_cast<std::size_t>(
      std::count_if(impl->colliders.begin(), impl->colliders.end(),
                    [this](const std::unique_ptr<ColliderRecord>& c) { return impl->TakesPart(*c); }));
}

void PhysicsWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  ColliderRecord& ra = impl->EnsureCollider(a);
  ColliderRecord& rb = impl->EnsureCollider(b);
  std::uint64_t key = FilterData::Key(ra.id, rb.id);
  bool has = impl->filter.ignored.count(key) != 0;
  if (has == ignore) return;
  if (ignore)
    impl->filter.ignored.insert(key);
  else
    impl->filter.ignored.erase(key);
  // Pairs Bullet already holds are dropped by placing both again.
  for (ColliderRecord* r : {&ra, &rb})
    if (r->attached || r->dirty) impl->MarkDirty(*r);
}

bool PhysicsWorld::IsIgnoringCollision(const Collider& a, const Collider& b) const {
  if (!a.record || !b.record) return false;
  return impl->filter.ignored.count(FilterData::Key(a.record->id, b.record->id)) != 0;
}

void PhysicsWorld::IgnoreCollisionWithin(SceneObject& root) {
  if (impl->GroupOf(root) != 0 && impl->groupRoots.count(&root)) return;
  impl->groupRoots[&root] = {Ref<SceneObject>(&root), impl->nextGroup++};
  for (Collider* c : root.GetComponentsInChildren<Collider>(true))
    if (c->record && (c->record->attached || c->record->dirty)) impl->MarkDirty(*c->record);
}

// ---- queries ---------------------------------------------------------------------------------------

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
  const PhysicsWorld::Impl* impl = nullptr;
  std::uint32_t mask = Layers::kAll;
  ColliderRecord* hit = nullptr;
  btVector3 normal{0, 0, 0};
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return (static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRecord* c = impl->ColliderAt(r.m_collisionObject, child);
    if (!c || !(Layers::Bit(c->info.layer) & mask)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    hit = c;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  const PhysicsWorld::Impl* impl = nullptr;
  std::uint32_t mask = Layers::kAll;
  ColliderRecord* hit = nullptr;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 0, 0};
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return (static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRecord* c = impl->ColliderAt(r.m_hitCollisionObject, child);
    if (!c || !(Layers::Bit(c->info.layer) & mask)) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    hit = c;
    point = r.m_hitPointLocal;
    normal = normalInWorldSpace ? r.m_hitNormalLocal
                                : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* query = nullptr;
  std::uint32_t mask = Layers::kAll;
  std::vector<ColliderRecord*> found;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return (static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0;
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    if (cp.getDistance() > 0) return 0;
    const btCollisionObjectWrapper* other = w0->getCollisionObject() == query ? w1 : w0;
    const auto* info = static_cast<const ShapeInfo*>(other->getCollisionShape()->getUserPointer());
    if (!info || !info->record || !(Layers::Bit(info->layer) & mask)) return 0;
    if (std::find(found.begin(), found.end(), info->record) == found.end()) found.push_back(info->record);
    return 0;
  }
};

RaycastHit ToHit(const ColliderRecord& c, const btVector3& point, const btVector3& normal, float distance) {
  RaycastHit h;
  h.collider = c.component;
  h.body = c.body ? c.body->component : nullptr;
  h.point = ToGlm(point);
  h.normal = normal.length2() > 0 ? glm::normalize(ToGlm(normal)) : glm::vec3(0.0f);
  h.distance = distance;
  return h;
}

std::vector<Collider*> Sorted(std::vector<ColliderRecord*> found) {
  std::sort(found.begin(), found.end(), [](const ColliderRecord* a, const ColliderRecord* b) { return a->id < b->id; });
  std::vector<Collider*> out;
  out.reserve(found.size());
  for (auto* c : found) out.push_back(c->component);
  return out;
}

}  // namespace

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                           std::uint32_t layerMask) {
  float len = glm::length(direction);
  if (len < 1e-8f || !(maxDistance > 0.0f)) return false;
  impl->Flush();
  glm::vec3 dir = direction / len;
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
  RayCallback cb;
  cb.impl = impl.get();
  cb.mask = layerMask;
  impl->world.rayTest(from, to, cb);
  if (!cb.hit) return false;
  float distance = cb.m_closestHitFraction * maxDistance;
  hit = ToHit(*cb.hit, from.lerp(to, cb.m_closestHitFraction), cb.normal, distance);
  return true;
}

bool PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction, float maxDistance,
                              RaycastHit& hit, std::uint32_t layerMask) {
  float len = glm::length(direction);
  if (len < 1e-8f || !(maxDistance > 0.0f) || !(radius > 0.0f)) return false;
  impl->Flush();
  glm::vec3 dir = direction / len;
  btSphereShape sphere(radius);
  btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * maxDistance));
  SweepCallback cb;
  cb.impl = impl.get();
  cb.mask = layerMask;
  impl->world.convexSweepTest(&sphere, from, to, cb);
  if (!cb.hit) return false;
  hit = ToHit(*cb.hit, cb.point, cb.normal, cb.m_closestHitFraction * maxDistance);
  return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const glm::vec3& center, float radius, std::uint32_t layerMask) {
  if (!(radius > 0.0f)) return {};
  impl->Flush();
  btSphereShape sphere(radius);
  btCollisionObject query;
  query.setCollisionShape(&sphere);
  query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  NativeOwner owner(OwnerKind::Query);
  query.setUserPointer(&owner);
  OverlapCallback cb;
  cb.query = &query;
  cb.mask = layerMask;
  impl->world.contactTest(&query, cb);
  return Sorted(std::move(cb.found));
}

std::vector<Collider*> PhysicsWorld::OverlapCapsule(const glm::vec3& a, const glm::vec3& b, float radius,
                                                    std::uint32_t layerMask) {
  if (!(radius > 0.0f)) return {};
  glm::vec3 d = b - a;
  float len = glm::length(d);
  if (len < 1e-6f) return OverlapSphere(a, radius, layerMask);
  impl->Flush();
  btCapsuleShape capsule(radius, len);
  // The capsule's axis is its local Y: turn Y onto a→b.
  glm::quat turn = glm::rotation(glm::vec3(0, 1, 0), d / len);
  btCollisionObject query;
  query.setCollisionShape(&capsule);
  query.setWorldTransform(ToBt((a + b) * 0.5f, turn));
  NativeOwner owner(OwnerKind::Query);
  query.setUserPointer(&owner);
  OverlapCallback cb;
  cb.query = &query;
  cb.mask = layerMask;
  impl->world.contactTest(&query, cb);
  return Sorted(std::move(cb.found));
}

}  // namespace rb
