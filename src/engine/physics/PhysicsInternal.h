// PhysicsInternal: the Bullet side of the physics module. Included only by src/engine/physics/*.cpp.
#pragma once

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/Broadphase.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"

namespace rb {

class Collider;
class PhysicsBody;
class Joint;
class Scene;
class SceneObject;
class Transform;
struct BodyRecord;
struct ColliderRecord;
struct FilterData;

inline btVector3 ToBt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform ToBt(const glm::vec3& p, const glm::quat& q) { return btTransform(ToBt(q), ToBt(p)); }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline glm::quat ToGlm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }

// At the user pointer of every collider's Bullet shape, so filtering and queries can tell the compound
// children of one body apart.
struct ShapeInfo {
  const FilterData* filter = nullptr;
  ColliderRecord* record = nullptr;
  std::uint32_t id = 0;
  int layer = 0;
  int group = 0;  // ignore group; 0 for none
};

struct FilterData {
  LayerMatrix matrix;
  std::unordered_set<std::uint64_t> ignored;  // collider id pairs
  static std::uint64_t Key(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
  }
  bool Allowed(const ShapeInfo& a, const ShapeInfo& b) const {
    if (!matrix.Collides(a.layer, b.layer)) return false;
    if (a.group != 0 && a.group == b.group) return false;
    return ignored.empty() || ignored.count(Key(a.id, b.id)) == 0;
  }
};

enum class OwnerKind { Body, Static, Query };
// At the user pointer of every Bullet collision object.
struct NativeOwner {
  explicit NativeOwner(OwnerKind k) : kind(k) {}
  OwnerKind kind;
};

struct ColliderRecord : NativeOwner {
  ColliderRecord() : NativeOwner(OwnerKind::Static) {}
  Collider* component = nullptr;
  std::uint32_t id = 0;
  std::unique_ptr<btConvexShape> shape;
  ShapeInfo info;
  BodyRecord* body = nullptr;                           // the body it belongs to, when it has one
  std::unique_ptr<btCollisionObject> staticObject;      // when it has none
  btDbvtNode* staticLeaf = nullptr;                     // its leaf in the world's static tree
  btTransform local = btTransform::getIdentity();       // in its body's object frame
  btTransform childLocal = btTransform::getIdentity();  // in its body's centre-of-mass frame
  glm::vec3 placedPosition{0.0f};                       // static: the object's pose when placed
  glm::quat placedRotation{1, 0, 0, 0};
  btTransform sweepFrom = btTransform::getIdentity();
  float thickness = 0.0f;  // smallest extent, for the swept test
  float reach = 0.0f;      // from its centre to its farthest point
  bool attached = false;   // placed in the world (on a body, or static)
  bool dirty = true;       // to be (re)placed at the next flush
  bool shapeDirty = true;
};

struct JointRecord {
  Joint* component = nullptr;
  BodyRecord* a = nullptr;  // the body on the joint's object
  BodyRecord* b = nullptr;  // the connected body; null for the world
  std::unique_ptr<btTypedConstraint> constraint;
  btTransform frameA = btTransform::getIdentity();  // in the objects' frames, fixed at the first build
  btTransform frameB = btTransform::getIdentity();
  bool framesSet = false;
  bool connected = false;  // built against a body (so a destroyed one leaves it unbuilt, not tied to the world)
  bool inWorld = false;
  bool dirty = true;
  bool warned = false;
};

struct BodyRecord : NativeOwner {
  BodyRecord() : NativeOwner(OwnerKind::Body) {}
  PhysicsBody* component = nullptr;
  std::uint32_t id = 0;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  btEmptyShape empty;
  std::vector<ColliderRecord*> attached;  // by id
  std::vector<ColliderRecord*> children;  // the Bullet child index of each
  bool usesCompound = false;
  btTransform com = btTransform::getIdentity();         // object frame → centre-of-mass frame
  btTransform comInverse = btTransform::getIdentity();  // centre-of-mass frame → object frame
  btQuaternion comRotation = btQuaternion::getIdentity();
  btQuaternion comInverseRotation = btQuaternion::getIdentity();
  btVector3 inertia{0, 0, 0};
  std::uint32_t layers = 0;  // union of its colliders' layer bits
  std::uint32_t mask = 0;    // union of what they collide with
  int group = 0;             // shared by all its colliders, else 0
  bool dynamic = true;
  bool inWorld = false;
  bool simulated = false;  // has been in the world: its own pose is the truth
  bool needsRebuild = true;
  bool resetPose = true;  // take the object's pose (and zero velocity) when entering the world
  bool hasContinuous = false;
  bool fullyFrozen = false;
  btTransform prev = btTransform::getIdentity();  // pose before the latest step
  btTransform cur = btTransform::getIdentity();   // after it
  // Their rotations as quaternions, taken once a step: the rigs read the interpolated pose of every
  // limb each frame, and a matrix-to-quaternion conversion per read was a tenth of a crowd's frame.
  btQuaternion prevRotation = btQuaternion::getIdentity();
  btQuaternion curRotation = btQuaternion::getIdentity();
  void SetPrev(const btTransform& t) {
    // Most steps start where the last one ended: its quaternion is already known.
    prevRotation = t.getBasis() == cur.getBasis() ? curRotation : t.getRotation();
    prev = t;
  }
  void SetCur(const btTransform& t) {
    cur = t;
    curRotation = t.getRotation();
  }
  void SetBoth(const btTransform& t) {
    prev = cur = t;
    prevRotation = curRotation = t.getRotation();
  }
  void SetCom(const btTransform& t) {
    com = t;
    comInverse = t.inverse();
    comRotation = t.getRotation();
    comInverseRotation = comInverse.getRotation();
  }
  // The body's rotation now, from the step's quaternion while nothing has turned it since.
  btQuaternion Orientation() const {
    const btTransform& t = rb->getWorldTransform();
    return t.getBasis() == cur.getBasis() ? curRotation : t.getRotation();
  }
  // The interpolated pose of the centre of mass, a of the way from prev to cur.
  btQuaternion LerpRotation(float a) const { return prevRotation.slerp(curRotation, a); }
  btVector3 LerpOrigin(float a) const { return prev.getOrigin().lerp(cur.getOrigin(), a); }
  glm::vec3 writtenPosition{0.0f};  // what the world last put on the object
  glm::quat writtenRotation{1, 0, 0, 0};
  bool written = false;
  bool hasKinematicTarget = false;
  btTransform kinematicTarget = btTransform::getIdentity();
  std::vector<JointRecord*> joints;
  int depth = 0;
};

// Bullet's world with one change: its solver looks up each island's joints in the island-sorted list by
// binary search, where Bullet scans the whole list for every island (quadratic in the fighters: a
// quarter of the step at 200). Same batches, same order, same results.
//
// Its continuous motion (the predictive contacts and the clamped integration of fast bodies) sweeps
// against the static colliders only, as Bullet's own static-only variant does: what it is for is a
// falling limb or weapon that must not pass into the floor or a wall, and a sweep through the whole
// broadphase walked a crowd's 2,000 limbs for every fast hand (a tenth of a brawl's frame).
class SolverWorld : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void solveConstraints(btContactSolverInfo& solverInfo) override;
  void createPredictiveContacts(btScalar timeStep) override;
  void integrateTransforms(btScalar timeStep) override;

  // The static colliders' bounds for those sweeps (leaf data: the btCollisionObject).
  btDbvtNode* AddStatic(btCollisionObject& o);
  void MoveStatic(btDbvtNode* leaf, const btCollisionObject& o);
  void RemoveStatic(btDbvtNode* leaf);
  const btDbvt& StaticTree() const { return staticTree; }

  // The islands' batches, kept from step to step so that a running world allocates nothing here.
  struct Batch {
    btAlignedObjectArray<btCollisionObject*> bodies;
    btAlignedObjectArray<btPersistentManifold*> manifolds;
    btAlignedObjectArray<btTypedConstraint*> joints;
  };

 private:
  Batch batch;
  btDbvt staticTree;
};

// Convex pairs in which something can turn get several contact points at once when they touch with
// few (Bullet's perturbation): a capsule limb landing on its end and rolling flat would otherwise sink
// at the other end before its manifold gains a point there. Pairs that cannot turn (an upright capsule
// with frozen rotation on the floor), and pairs not touching (a standing fighter's feet over the floor),
// skip it: three extra collision tests a step each, for points they never need.
struct ConvexPairCreateFunc : btCollisionAlgorithmCreateFunc {
  btGjkEpaPenetrationDepthSolver depth;
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override;
  static int AlgorithmSize();  // the largest algorithm it makes, for the dispatcher's pool
};

// Bullet's dispatcher, which passes over a pair whose bounds no longer meet while its manifolds are
// empty: the broadphase keeps pairs while their (larger) leaves overlap, and a pair that far apart can
// make no contact point (the bounds already reach the contact distance past each shape).
struct PairDispatcher : btCollisionDispatcher {
  using btCollisionDispatcher::btCollisionDispatcher;
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
  btManifoldArray manifolds;  // scratch
};

struct PhysicsWorld::Impl {
  explicit Impl(Scene& scene);
  ~Impl();

  Scene& scene;
  ConvexPairCreateFunc convexPairs;  // outlives the dispatcher that uses it
  btDefaultCollisionConfiguration config;
  PairDispatcher dispatcher;
  Broadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  SolverWorld world;
  struct OverlapFilter : btOverlapFilterCallback {
    Impl* impl = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  } overlapFilter;
  FilterData filter;
  btVector3 gravity{0, -9.81f, 0};

  std::vector<std::unique_ptr<BodyRecord>> bodies;
  std::vector<std::unique_ptr<ColliderRecord>> colliders;
  std::vector<std::unique_ptr<JointRecord>> joints;
  struct GroupRoot {
    Ref<SceneObject> root;
    int group;
  };
  std::unordered_map<const SceneObject*, GroupRoot> groupRoots;
  int nextGroup = 1;
  std::uint32_t nextColliderId = 1;
  std::uint32_t nextBodyId = 1;
  bool structureDirty = false;
  bool orderDirty = true;
  std::int64_t steps = 0;

  std::vector<BodyRecord*> order;  // bodies in the world, parents before children
  std::vector<ColliderRecord*> statics;
  std::vector<ColliderRecord*> continuous;

  struct TouchPoint {
    btVector3 onFirst, onSecond, normal;  // normal from second toward first
    float distance;
  };
  struct Touch {
    std::uint64_t key;
    ColliderRecord* first;  // the lower id
    ColliderRecord* second;
    TouchPoint point;
    bool swept;
    std::uint32_t seq;  // its place before sorting, which keeps each pair's points in order
  };
  struct PairState {
    std::uint64_t key;
    ColliderRecord* first;
    ColliderRecord* second;
  };
  std::vector<Touch> touches;        // scratch, this step
  std::vector<Touch> sweptScratch;   // one collider's swept touches
  std::vector<PairState> pairs;      // touching pairs, by key
  std::vector<PairState> nextPairs;  // scratch
  struct Begin {
    std::size_t from, to;  // range in touches
  };
  std::vector<Begin> begins;  // scratch
  Contact contactScratch;     // what Dispatch hands to the handlers, its point list kept

  // Components
  BodyRecord& EnsureBody(PhysicsBody& body);
  void BodyEnabled(BodyRecord& b);
  void BodyDisabled(BodyRecord& b);
  void ReleaseBody(BodyRecord& b);
  void BodySettingsChanged(BodyRecord& b, bool readd);
  ColliderRecord& EnsureCollider(Collider& c);
  void ColliderEnabled(ColliderRecord& c);
  void ColliderDisabled(ColliderRecord& c);
  void ReleaseCollider(ColliderRecord& c);
  JointRecord& EnsureJoint(Joint& j);
  void JointDisabled(JointRecord& j);
  void ReleaseJoint(JointRecord& j);
  void MarkDirty(ColliderRecord& c) {
    c.dirty = true;
    structureDirty = true;
  }

  // Structure
  void Flush();
  void Resolve(ColliderRecord& c);
  void Detach(ColliderRecord& c);
  void MakeShape(ColliderRecord& c);
  void Rebuild(BodyRecord& b);
  void ApplySettings(BodyRecord& b);
  void AddToWorld(BodyRecord& b);
  void RemoveFromWorld(BodyRecord& b);
  void BuildJoint(JointRecord& j);
  void UnbuildJoint(JointRecord& j);
  void RebuildOrder();
  int GroupOf(const SceneObject& object) const;
  void DropPairs(const ColliderRecord& c);
  void DirtyAll();

  // Steps
  void Step(double dt);
  void PreStep();
  void PostStep();
  void Sweeps();
  void Contacts();
  void Dispatch();
  void Interpolate();

  // Helpers
  bool TakesPart(const ColliderRecord& c) const;
  ColliderRecord* ColliderAt(const btCollisionObject* object, int childIndex) const;
  btTransform ChildWorld(const ColliderRecord& c) const;
  bool ObjectsMayCollide(const btCollisionObject& a, const btCollisionObject& b) const;
  float InterpolationAlpha() const;
  void WriteObject(BodyRecord& b, const btTransform& bodyPose);
};

// Exactly the same pose, bit for bit (a moved-by-hand check, so no tolerance).
inline bool SamePose(const glm::vec3& p, const glm::quat& r, const glm::vec3& q, const glm::quat& s) {
  return p == q && r.x == s.x && r.y == s.y && r.z == s.z && r.w == s.w;
}

// The object's world pose as our Transform computes it.
btTransform ObjectPose(const Transform& t);
// Both poses' object frames.
btTransform BodyToObject(const BodyRecord& b, const btTransform& bodyPose);

}  // namespace rb
