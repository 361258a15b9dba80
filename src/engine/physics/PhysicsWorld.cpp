// PhysicsWorld, split by concern; PhysicsWorld::Impl (PhysicsInternal.h) is shared by these files:
//   PhysicsWorld.cpp     set-up, the pair filters and the public face (this file)
//   PhysicsSolver.cpp    the solver's islands and the pair algorithm for turning bodies
//   PhysicsRecords.cpp   component records, compound rebuilds, joints, the world's structure
//   PhysicsStep.cpp      one step: records brought up to date, Bullet's step, swept checks
//   PhysicsContacts.cpp  contact begins with their hysteresis, their dispatch, interpolation
//   PhysicsQueries.cpp   rays, sphere sweeps and overlaps
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/BulletMemory.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsInternal.h"

namespace rb {

namespace {

// Bullet's allocator is ours from before main on (every block it frees must have come from it).
[[maybe_unused]] const bool kBulletMemory = InstallBulletMemory();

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

}  // namespace

btTransform ObjectPose(const Transform& t) { return ToBt(t.Position(), t.Rotation()); }

btTransform BodyToObject(const BodyRecord& b, const btTransform& bodyPose) { return bodyPose * b.comInverse; }

// ---- the world -------------------------------------------------------------------------------------

namespace {
// The dispatcher's pool holds our own pair algorithm too, so pairs that come and go as fighters move
// about take their memory from it rather than from the heap.
btDefaultCollisionConstructionInfo CollisionInfo() {
  btDefaultCollisionConstructionInfo info;
  info.m_customCollisionAlgorithmMaxElementSize = ConvexPairCreateFunc::AlgorithmSize();
  return info;
}
}  // namespace

void PairDispatcher::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                  const btDispatcherInfo& info) {
  const btBroadphaseProxy& a = *pair.m_pProxy0;
  const btBroadphaseProxy& b = *pair.m_pProxy1;
  if (!TestAabbAgainstAabb2(a.m_aabbMin, a.m_aabbMax, b.m_aabbMin, b.m_aabbMax)) {
    if (!pair.m_algorithm) return;
    auto& self = static_cast<PairDispatcher&>(dispatcher);
    self.manifolds.resize(0);
    pair.m_algorithm->getAllContactManifolds(self.manifolds);
    bool empty = true;
    for (int i = 0; i < self.manifolds.size() && empty; ++i) empty = self.manifolds[i]->getNumContacts() == 0;
    if (empty) return;  // else the algorithm drops the points that came apart
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

PhysicsWorld::Impl::Impl(Scene& s)
    : scene(s), config(CollisionInfo()), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
  InstallChildFilter();
  dispatcher.setNearCallback(&PairDispatcher::NearCallback);
  const int convex[] = {SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE};
  for (int x : convex)
    for (int y : convex)
      if (x != y || x == CAPSULE_SHAPE_PROXYTYPE)  // sphere-sphere and box-box keep Bullet's own algorithms
        dispatcher.registerCollisionCreateFunc(x, y, &convexPairs);
  overlapFilter.impl = this;
  world.getPairCache()->setOverlapFilterCallback(&overlapFilter);
  world.setGravity(gravity);
  world.getSolverInfo().m_numIterations = 10;
  // Only moving things have their bounds refreshed each step: the scenery and the sleeping dead keep
  // theirs (a static placed again, a body woken or teleported is refreshed where that happens).
  world.setForceUpdateAllAabbs(false);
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
  // A collider whose object has not been created yet (an inactive weapon, say) gets its record here:
  // it must know its world to give the record back when it goes.
  for (Collider* c : {&a, &b})
    if (!c->world) c->world = this;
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

}  // namespace rb
