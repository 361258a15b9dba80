// Broadphase: the world's broadphase, one bounding-volume tree for each kind of proxy (its filter group
// and mask), so that a moving proxy looks only in the trees whose proxies it may meet. Included only by
// src/engine/physics/*.cpp and its test.
//
// Why not Bullet's own tree broadphase: in a crowd most proxies are limbs, and limbs never meet limbs
// (theirs or another fighter's). Bullet keeps them all in one tree and refits and re-collides a leaf at
// every step the body moves at all, so each moving limb walked the crowd's 2,000 limbs to find its own
// fighter's, which the pair filter then turned away: a sixth of a 200-fighter frame. Here a leaf is
// kept a little larger than its proxy (kMargin) and only re-placed once the proxy leaves it, and it
// is collided against the trees whose group and mask suit its own.
#pragma once

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btBroadphaseProxy.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <memory>
#include <vector>

namespace rb {

class Broadphase final : public btBroadphaseInterface {
 public:
  // How far a leaf reaches past its proxy's bounds (metres): a limb swinging at a few metres a second
  // stays inside its leaf for a step or two.
  static constexpr btScalar kMargin = 0.05f;

  Broadphase();
  ~Broadphase() override;
  Broadphase(const Broadphase&) = delete;
  Broadphase& operator=(const Broadphase&) = delete;

  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                 int collisionFilterGroup, int collisionFilterMask, btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
               const btVector3& aabbMin = btVector3(0, 0, 0), const btVector3& aabbMax = btVector3(0, 0, 0)) override;
  void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  btOverlappingPairCache* getOverlappingPairCache() override { return &pairs; }
  const btOverlappingPairCache* getOverlappingPairCache() const override { return &pairs; }
  void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
  void printStats() override {}

  int TreeCount() const { return static_cast<int>(trees.size()); }

 private:
  // From Bullet's allocator (the physics module's kept pool), as Bullet's own proxies are.
  struct Proxy : btBroadphaseProxy {
    btDbvtNode* leaf = nullptr;
    int tree = -1;
    Proxy* prev = nullptr;  // the live proxies, so that the broadphase frees what the world left
    Proxy* next = nullptr;
  };
  struct Tree {
    int group = 0;
    int mask = 0;
    btDbvt dbvt;
    std::vector<int> meets;  // the trees whose proxies may pair with this one's, itself included
  };

  int TreeFor(int group, int mask);
  void Collide(Proxy& p);
  // Every leaf of the tree whose volume overlaps `v`.
  template <class F>
  void Visit(const btDbvtNode* root, const btDbvtVolume& v, F&& f);

  btHashedOverlappingPairCache pairs;
  std::vector<std::unique_ptr<Tree>> trees;
  Proxy* live = nullptr;
  std::vector<const btDbvtNode*> stack;          // Visit's, kept
  btAlignedObjectArray<const btDbvtNode*> rays;  // the ray test's, kept
  int nextId = 0;
  int cleanupFrom = 0;  // where the next step's check for pairs that came apart begins
  int found = 0;        // pairs met since the last check
};

}  // namespace rb
