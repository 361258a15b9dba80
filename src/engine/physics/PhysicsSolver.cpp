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
    // From the dispatcher's pool, whose blocks are sized for it (see CollisionInfo).
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TurningPairAlgorithm));
    return new (mem) TurningPairAlgorithm(ci, a, b, &depth);
  }
  void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(btConvexConvexAlgorithm));
  return new (mem) btConvexConvexAlgorithm(ci.m_manifold, ci, a, b, &depth, 0, 0);
}

int ConvexPairCreateFunc::AlgorithmSize() { return static_cast<int>(sizeof(TurningPairAlgorithm)); }

}  // namespace rb
