// PhysicsWorld: the solver's islands and the pair algorithm for turning bodies (see PhysicsWorld.cpp).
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

// ---- the solver's islands --------------------------------------------------------------------------

namespace {

// A negative tag means that body belongs to no island, as Bullet marks static and kinematic
// bodies, so the other body then decides. With tags -1 and 7 the joint goes to island 7. If both
// are negative, the result is negative too.
int IslandOf(const btTypedConstraint* c) {
  const btCollisionObject& a = c->getRigidBodyA();
  return a.getIslandTag() >= 0 ? a.getIslandTag() : c->getRigidBodyB().getIslandTag();
}

// Sorting by this key puts the joints of one island next to each other. The binary searches in
// processIsland use the same key, so the two must change together.
struct ByIsland {
  bool operator()(const btTypedConstraint* l, const btTypedConstraint* r) const { return IslandOf(l) < IslandOf(r); }
};

// Bullet's in-place island callback (batches of at least m_minimumSolverBatchSize rows), with the
// island's joints found by binary search in the sorted list.
class IslandSolver : public btSimulationIslandManager::IslandCallback {
 public:
  // The batch arrays are held by reference and are not emptied here; solveConstraints clears them
  // first. The solver must not outlive them or the sorted list.
  IslandSolver(btContactSolverInfo& info, btConstraintSolver& solver, btTypedConstraint** sorted, int count,
               btIDebugDraw* draw, btDispatcher* dispatcher, SolverWorld::Batch& batch)
      : info(info),
        solver(solver),
        sorted(sorted),
        count(count),
        draw(draw),
        dispatcher(dispatcher),
        batchBodies(batch.bodies),
        batchManifolds(batch.manifolds),
        batchJoints(batch.joints) {}

  void processIsland(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                     int islandId) override {
    // Bullet passes a negative id when it does not split the world into islands. The call then
    // covers all bodies, so the whole joint list goes with it.
    if (islandId < 0) {
      solver.solveGroup(bodies, numBodies, manifolds, numManifolds, sorted, count, info, draw, dispatcher);
      return;
    }
    btTypedConstraint** end = sorted + count;
    // With joint tags 2, 5, 5, 9 and island 5, first lands on index 1 and last on index 3, which
    // gives two joints. For island 6 both land on index 3, which gives none.
    btTypedConstraint** first =
        std::lower_bound(sorted, end, islandId, [](const btTypedConstraint* c, int id) { return IslandOf(c) < id; });
    btTypedConstraint** last =
        std::upper_bound(first, end, islandId, [](int id, const btTypedConstraint* c) { return id < IslandOf(c); });
    int joints = static_cast<int>(last - first);
    // With a minimum of one or less there is nothing to gather, so the island is solved at once
    // and the batch arrays stay empty.
    if (info.m_minimumSolverBatchSize <= 1) {
      // Without joints, first may be the end of the list, so null is passed in its place.
      solver.solveGroup(bodies, numBodies, manifolds, numManifolds, joints ? first : nullptr, joints, info, draw,
                        dispatcher);
      return;
    }
    // Small islands are gathered so that several share one solveGroup call. The pointers are
    // copied because the island's arrays are lent for this call, while the batch may be solved
    // after later islands.
    for (int i = 0; i < numBodies; ++i) batchBodies.push_back(bodies[i]);
    for (int i = 0; i < numManifolds; ++i) batchManifolds.push_back(manifolds[i]);
    for (int i = 0; i < joints; ++i) batchJoints.push_back(first[i]);
    // The sum counts joints and manifolds, not bodies, and has to exceed the minimum. With a
    // minimum of 128, 100 manifolds and 28 joints still wait; one more of either triggers the
    // solve.
    if (batchJoints.size() + batchManifolds.size() > info.m_minimumSolverBatchSize) Flush();
  }

  // Solves what has been gathered and empties the batch. Empty arrays are passed as null with a
  // count of zero, since taking the address of element 0 would be invalid. Resizing to zero keeps
  // the memory for the next batch.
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
  // Null when the world has no joints, with count at zero; the searches then run over an empty
  // range.
  btTypedConstraint** sorted;
  int count;
  btIDebugDraw* draw;
  btDispatcher* dispatcher;
  btAlignedObjectArray<btCollisionObject*>& batchBodies;
  btAlignedObjectArray<btPersistentManifold*>& batchManifolds;
  btAlignedObjectArray<btTypedConstraint*>& batchJoints;
};

}  // namespace

// Sorts the joints by island, lets the island manager feed each island to IslandSolver, then
// solves the remainder. The island tags must already be up to date, because the sort reads them
// from the bodies.
void SolverWorld::solveConstraints(btContactSolverInfo& solverInfo) {
  // The sort works on a copy, so m_constraints keeps its own order. quickSort is not stable, so
  // joints of one island may end up in a different order than they were added.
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
  // Islands too small to fill a batch are still waiting here. Without this call they would go
  // unsolved for the step, and it has to come before allSolved closes the solve.
  islands.Flush();
  m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
}

// ---- continuous motion against the static colliders ---------------------------------------------

namespace {

// The box is taken at the object's present transform and without extra margin, so the transform
// must be set before a leaf is inserted or updated.
btDbvtVolume BoundsOf(const btCollisionObject& o) {
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  return btDbvtVolume::FromMM(lo, hi);
}

// Bullet's closest-hit sweep that skips the body itself, what does not collide with it and motion away
// from a surface (it keeps its own copy in its world's source, not in a header).
class NotMeSweep : public btCollisionWorld::ClosestConvexResultCallback {
 public:
  // The body's step from where it is toward `predicted`, filtered as its broadphase proxy is.
  NotMeSweep(btDiscreteDynamicsWorld& world, btRigidBody& body, const btTransform& predicted)
      : ClosestConvexResultCallback(body.getWorldTransform().getOrigin(), predicted.getOrigin()),
        me(body),
        pairs(*world.getBroadphase()->getOverlappingPairCache()),
        dispatcher(*world.getDispatcher()),
        allowedPenetration(world.getDispatchInfo().m_allowedCcdPenetration) {
    // The base class starts with Bullet's default filter, so the body's own group and mask are
    // copied in. The body must already have a broadphase proxy, which means it has been added to
    // the world.
    m_collisionFilterGroup = body.getBroadphaseProxy()->m_collisionFilterGroup;
    m_collisionFilterMask = body.getBroadphaseProxy()->m_collisionFilterMask;
  }

  // Returning 1 ignores a hit: the closest fraction stays as it was and the cast goes on looking.
  // An accepted hit goes to the base class, which records it and shortens the search.
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    if (r.m_hitCollisionObject == &me || !r.m_hitCollisionObject->hasContactResponse()) return 1;
    // The product is negative when the motion runs against the surface. Motion (0, -2, 0) on
    // normal (0, 1, 0) gives -2 and counts if the allowance is 0.04; sliding along the surface
    // gives 0 and is ignored.
    if (r.m_hitNormalLocal.dot(m_convexToWorld - m_convexFromWorld) >= -allowedPenetration) return 1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }

  // The tests run from the cheap group and mask check to the dispatcher's pair rules.
  // needsResponse is asked as well, so that a pair that would not push back cannot stop the body.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (proxy->m_clientObject == &me || !ClosestConvexResultCallback::needsCollision(proxy)) return false;
    if (pairs.getOverlapFilterCallback() && !pairs.needsBroadphaseCollision(proxy, me.getBroadphaseHandle()))
      return false;
    auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
    return dispatcher.needsCollision(&me, other) && dispatcher.needsResponse(&me, other);
  }

 private:
  btCollisionObject& me;
  btOverlappingPairCache& pairs;
  btDispatcher& dispatcher;
  btScalar allowedPenetration;
};

// Every static collider whose bounds the swept sphere reaches, cast against exactly.
struct StaticCandidates : btDbvt::ICollide {
  StaticCandidates(const btConvexShape& shape, const btTransform& from, const btTransform& to, NotMeSweep& result,
                   btScalar allowed)
      : shape(shape), from(from), to(to), result(result), allowed(allowed) {}
  void Process(const btDbvtNode* leaf) override {
    // A hit at fraction 0 is at the very start of the motion, so no other collider can be nearer.
    if (result.m_closestHitFraction == 0) return;
    // The leaf data is the pointer that AddStatic stored, so the cast back to btCollisionObject
    // holds for leaves of that tree.
    auto* o = static_cast<btCollisionObject*>(leaf->data);
    if (!result.needsCollision(o->getBroadphaseHandle())) return;
    // The same result object serves all leaves and keeps the closest hit found so far, so the
    // order in which the tree visits them does not matter.
    btCollisionWorld::objectQuerySingle(&shape, from, to, o, o->getCollisionShape(), o->getWorldTransform(), result,
                                        allowed);
  }
  const btConvexShape& shape;
  const btTransform& from;
  const btTransform& to;
  NotMeSweep& result;
  btScalar allowed;
};

// Bullet's test for a body moving far enough in a step to be swept.
bool MovesFast(const btDiscreteDynamicsWorld& world, const btRigidBody& body, const btTransform& predicted) {
  // Both sides are squared lengths, which saves a root. A threshold of 0.25 means half a unit: a
  // move of 0.6 gives 0.36 and is swept, a move of exactly 0.5 is not. Zero switches the sweep off
  // for the body.
  const btScalar threshold = body.getCcdSquareMotionThreshold();
  if (!world.getDispatchInfo().m_useContinuous || threshold == 0) return false;
  const btScalar motion = (predicted.getOrigin() - body.getWorldTransform().getOrigin()).length2();
  return threshold < motion && body.getCollisionShape()->isConvex();
}

// The body's swept sphere from its pose toward `predicted` (its rotation held), against the statics.
void SweepStatics(btDiscreteDynamicsWorld& world, const btDbvt& statics, btRigidBody& body,
                  const btTransform& predicted, NotMeSweep& result) {
  const btSphereShape sphere(body.getCcdSweptSphereRadius());
  const btTransform& from = body.getWorldTransform();
  btTransform to = predicted;
  // With the start rotation on both ends, the cast is a pure translation.
  to.setBasis(from.getBasis());
  btScalar r = body.getCcdSweptSphereRadius();
  // The minimum and maximum are taken per axis because the motion may run in either direction.
  // Going from x 0 to x 4 with radius 0.5, the box spans -0.5 to 4.5.
  btVector3 lo = from.getOrigin(), hi = from.getOrigin();
  lo.setMin(to.getOrigin());
  hi.setMax(to.getOrigin());
  const btVector3 reach(r, r, r);
  const btDbvtVolume box = btDbvtVolume::FromMM(lo - reach, hi + reach);
  StaticCandidates candidates(sphere, from, to, result, world.getDispatchInfo().m_allowedCcdPenetration);
  statics.collideTV(statics.m_root, box, candidates);
}

}  // namespace

// The returned leaf is the handle that MoveStatic and RemoveStatic need. The tree keeps a plain
// pointer to the object, so the leaf has to be removed before the object is destroyed.
btDbvtNode* SolverWorld::AddStatic(btCollisionObject& o) { return staticTree.insert(BoundsOf(o), &o); }

// To be called after the object's transform has changed, since the new bounds are read from it. A
// null leaf stands for an object that is not in the tree and is skipped.
void SolverWorld::MoveStatic(btDbvtNode* leaf, const btCollisionObject& o) {
  if (!leaf) return;
  btDbvtVolume v = BoundsOf(o);
  staticTree.update(leaf, v);
}

// The leaf is no longer valid afterwards, so the caller must drop its handle.
void SolverWorld::RemoveStatic(btDbvtNode* leaf) {
  if (leaf) staticTree.remove(leaf);
}

// As Bullet's, with the sweep against the statics.
void SolverWorld::createPredictiveContacts(btScalar timeStep) {
  // The manifolds of the previous step are given back first; otherwise they would pile up and keep
  // acting on the bodies.
  releasePredictiveContacts();
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody& body = *m_nonStaticRigidBodies[i];
    // Reset before the checks below, so that a skipped body does not keep a fraction from an
    // earlier step.
    body.setHitFraction(1);
    if (!body.isActive() || body.isStaticOrKinematicObject()) continue;
    if (body.getCcdSquareMotionThreshold() == 0) continue;  // never swept: no need of its next pose
    btTransform predicted;
    body.predictIntegratedTransform(timeStep, predicted);
    if (!MovesFast(*this, body, predicted)) continue;
    const btTransform& now = body.getWorldTransform();
    NotMeSweep sweep(*this, body, predicted);
    SweepStatics(*this, staticTree, body, predicted, sweep);
    if (!sweep.hasHit() || !(sweep.m_closestHitFraction < 1)) continue;
    const btVector3 travel = (predicted.getOrigin() - now.getOrigin()) * sweep.m_closestHitFraction;
    // This is the gap measured along the surface normal. For a planned move of (0, -4, 0), a hit
    // at 0.25 and normal (0, 1, 0), travel is (0, -1, 0) and the distance is 1. Being positive, it
    // lets the solver close the gap but not pass the surface.
    const btScalar distance = travel.dot(-sweep.m_hitNormalWorld);
    btPersistentManifold* manifold = m_dispatcher1->getNewManifold(&body, sweep.m_hitCollisionObject);
    m_predictiveManifolds.push_back(manifold);
    // This is the sphere's centre at the moment of the hit; it is also stored in the other
    // object's local space.
    const btVector3 onB = now.getOrigin() + travel;
    const btVector3 localB = sweep.m_hitCollisionObject->getWorldTransform().inverse() * onB;
    btManifoldPoint point(btVector3(0, 0, 0), localB, sweep.m_hitNormalWorld, distance);
    // The second argument marks the point as predictive, which lets Bullet accept a distance
    // beyond the usual contact threshold.
    btManifoldPoint& pt = manifold->getContactPoint(manifold->addManifoldPoint(point, true));
    // Without restitution the body does not bounce off a surface it has not reached yet.
    pt.m_combinedRestitution = 0;
    pt.m_combinedFriction = gCalculateCombinedFrictionCallback(&body, sweep.m_hitCollisionObject);
    // The point's constructor takes local positions, so the world positions are filled in by hand.
    pt.m_positionWorldOnA = now.getOrigin();
    pt.m_positionWorldOnB = onB;
  }
}

// Moves the bodies after the solver has run. The sweep is repeated here because the velocities may
// have changed since createPredictiveContacts made its prediction.
void SolverWorld::integrateTransforms(btScalar timeStep) {
  if (m_applySpeculativeContactRestitution) {  // not used by the game: Bullet's own, whole-world sweeps
    btDiscreteDynamicsWorld::integrateTransforms(timeStep);
    return;
  }
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody& body = *m_nonStaticRigidBodies[i];
    body.setHitFraction(1);
    if (!body.isActive() || body.isStaticOrKinematicObject()) continue;
    btTransform predicted;
    body.predictIntegratedTransform(timeStep, predicted);
    if (MovesFast(*this, body, predicted)) {
      NotMeSweep sweep(*this, body, predicted);
      SweepStatics(*this, staticTree, body, predicted, sweep);
      if (sweep.hasHit() && sweep.m_closestHitFraction < 1) {
        // Moved only as far as the hit; the contact's response comes at the next step.
        body.setHitFraction(sweep.m_closestHitFraction);
        // The pose is predicted again over the shortened time, so rotation is cut along with
        // translation. With a step of 0.02 and a hit at 0.25, the body advances by 0.005.
        body.predictIntegratedTransform(timeStep * body.getHitFraction(), predicted);
        body.setHitFraction(0);
      }
    }
    body.proceedToTransform(predicted);
  }
}

namespace {

// Two of Bullet's convex algorithms on one manifold: the plain one while the pair has no points or
// enough of them, the perturbing one while it touches with fewer than three.
class TurningPairAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  // Both inner algorithms are handed the same existing manifold, so neither creates one of its own
  // and this class alone releases it.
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
    // A pair without points first gets a plain pass, which may find the first one. The count is
    // read again afterwards: one or two points lead to the perturbing pass, three or more to the
    // plain one, and none ends the work.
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
  // The shared manifold is listed once here. Asking the inner algorithms as well would report it
  // again.
  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (manifold) manifolds.push_back(manifold);
  }

 private:
  static constexpr int kPerturbations = 3;
  // Serves both as the switch in processCollision and as the perturbing algorithm's own limit; the
  // two have to agree, or that algorithm could be chosen without perturbing.
  static constexpr int kEnoughPoints = 3;
  // Has to stay declared before the two algorithms, since members are built in declaration order
  // and both constructors receive it.
  btPersistentManifold* manifold;
  btConvexConvexAlgorithm plain;
  btConvexConvexAlgorithm perturbing;
};

}  // namespace

btCollisionAlgorithm* ConvexPairCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                     const btCollisionObjectWrapper* a,
                                                                     const btCollisionObjectWrapper* b) {
  // True for a dynamic body that can rotate about at least one axis. Plain collision objects,
  // static and kinematic bodies and bodies with a zero angular factor do not count.
  auto turns = [](const btCollisionObjectWrapper* w) {
    const btRigidBody* rb = btRigidBody::upcast(w->getCollisionObject());
    return rb && !rb->isStaticOrKinematicObject() && rb->getAngularFactor().length2() > 0;
  };
  // One turning body is enough. The algorithm keeps a pointer to this object's depth solver, so
  // the create function must outlive the algorithms it makes.
  if (turns(a) || turns(b)) {
    // From the dispatcher's pool, whose blocks are sized for it (see CollisionInfo).
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TurningPairAlgorithm));
    return new (mem) TurningPairAlgorithm(ci, a, b, &depth);
  }
  void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(btConvexConvexAlgorithm));
  return new (mem) btConvexConvexAlgorithm(ci.m_manifold, ci, a, b, &depth, 0, 0);
}

// TurningPairAlgorithm contains two btConvexConvexAlgorithm objects, so a pool block of this size
// holds either kind made above.
int ConvexPairCreateFunc::AlgorithmSize() { return static_cast<int>(sizeof(TurningPairAlgorithm)); }

}  // namespace rb
