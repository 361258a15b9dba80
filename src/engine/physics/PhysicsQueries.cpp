// PhysicsWorld: rays, sphere sweeps and overlaps (see PhysicsWorld.cpp).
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

// ---- queries ---------------------------------------------------------------------------------------

namespace {

// Answers ray, sphere-sweep and overlap queries by running Bullet's own tests with callbacks that
// filter by layer and map native hits back to collider records. The public queries turn away
// degenerate input, then flush pending collider and body changes so the test sees the current
// structure. Rays and sweeps keep the nearest accepted hit, which ToHit converts for the caller.
// Overlaps gather distinct records, and Sorted puts them in id order.
struct RayCallback : btCollisionWorld::RayResultCallback {
  const PhysicsWorld::Impl* impl = nullptr;
  std::uint32_t mask = Layers::kAll;
  ColliderRecord* hit = nullptr;
  btVector3 normal{0, 0, 0};
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    // A coarse test: a body's filter group is the union of its colliders' layers, so a body may
    // pass here through one collider while the ray meets another. addSingleResult repeats the test
    // on the collider itself.
    return (static_cast<std::uint32_t>(proxy->m_collisionFilterGroup) & mask) != 0;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // For a compound, Bullet passes the child index in m_triangleIndex. A plain shape brings no
    // shape info, and ColliderAt ignores the -1 for it.
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRecord* c = impl->ColliderAt(r.m_collisionObject, child);
    // Returning the unchanged fraction keeps the ray at its present length, so a collider behind
    // the rejected one can still be found.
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
    // Despite the field's name, Bullet's convex sweep reports this point in world space, so it
    // needs no transform.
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
    // Bullet may report points that are still a small gap apart. Touching, at distance zero,
    // counts as an overlap.
    if (cp.getDistance() > 0) return 0;
    // The query object can arrive on either side of the pair.
    const btCollisionObjectWrapper* other = w0->getCollisionObject() == query ? w1 : w0;
    // The record comes from the shape's user pointer, which MakeShape sets. In a compound the
    // wrapper holds the child shape, so no child index is needed.
    const auto* info = static_cast<const ShapeInfo*>(other->getCollisionShape()->getUserPointer());
    if (!info || !info->record || !(Layers::Bit(info->layer) & mask)) return 0;
    // One collider can give several contact points, but it must appear once in the result.
    if (std::find(found.begin(), found.end(), info->record) == found.end()) found.push_back(info->record);
    return 0;
  }
};

RaycastHit ToHit(const ColliderRecord& c, const btVector3& point, const btVector3& normal, float distance) {
  RaycastHit h;
  h.collider = c.component;
  h.body = c.body ? c.body->component : nullptr;
  h.point = ToGlm(point);
  // A zero normal stays zero, since normalizing it would give NaN.
  h.normal = normal.length2() > 0 ? glm::normalize(ToGlm(normal)) : glm::vec3(0.0f);
  h.distance = distance;
  return h;
}

std::vector<Collider*> Sorted(std::vector<ColliderRecord*> found) {
  // Ids rise in creation order, so the result does not depend on the order in which Bullet visits
  // pairs.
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
  // The negated comparison also turns away a NaN distance. On failure hit is left untouched.
  if (len < 1e-8f || !(maxDistance > 0.0f)) return false;
  impl->Flush();
  // maxDistance is measured in world units whatever the length of direction: (0, 0, 5) with
  // maxDistance 10 reaches 10 units, not 50.
  glm::vec3 dir = direction / len;
  btVector3 from = ToBt(origin), to = ToBt(origin + dir * maxDistance);
  RayCallback cb;
  cb.impl = impl.get();
  cb.mask = layerMask;
  impl->world.rayTest(from, to, cb);
  if (!cb.hit) return false;
  // The fraction runs from 0 to 1 along the ray: 0.25 with maxDistance 8 gives a distance of 2.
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
  // The distance is how far the sphere's centre travelled, while the point lies where the surfaces
  // touch, so the two do not measure the same length.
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
  // The Query kind makes ColliderAt return null for this temporary object, so it cannot be
  // mistaken for a collider or a body.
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
  // A segment this short has no usable direction for the division and rotation below, so the
  // capsule is treated as a sphere at a.
  if (len < 1e-6f) return OverlapSphere(a, radius, layerMask);
  impl->Flush();
  // Bullet's height leaves out the round caps. With a and b 2 apart and radius 0.5, len is 2 and
  // the whole capsule is 3 long.
  btCapsuleShape capsule(radius, len);
  // The capsule's axis is its local Y: turn Y onto a→b.
  glm::quat turn = glm::rotation(glm::vec3(0, 1, 0), d / len);
  btCollisionObject query;
  query.setCollisionShape(&capsule);
  // The shape is centred on its own origin, hence the midpoint.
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
