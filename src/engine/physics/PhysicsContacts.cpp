// PhysicsWorld: contact begins, their dispatch and interpolation (see PhysicsWorld.cpp).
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

// ---- contacts --------------------------------------------------------------------------------------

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
  // By pair, each pair's points in the order found (an unstable sort on the place: no scratch buffer).
  for (std::size_t k = 0; k < touches.size(); ++k) touches[k].seq = static_cast<std::uint32_t>(k);
  std::sort(touches.begin(), touches.end(),
            [](const Touch& x, const Touch& y) { return x.key != y.key ? x.key < y.key : x.seq < y.seq; });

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
  Contact& contact = contactScratch;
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
  touches.swap(local);  // keep the capacities
  touches.clear();
  list.clear();
  if (begins.empty()) begins.swap(list);
  contact.points.clear();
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
    WriteObject(*b, btTransform(b->LerpRotation(alpha), b->LerpOrigin(alpha)));
  }
}

}  // namespace rb
