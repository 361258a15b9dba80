// Broadphase: a tree for each kind of proxy (see Broadphase.h).
#include "engine/physics/Broadphase.h"

#include <LinearMath/btAabbUtil2.h>

#include <algorithm>

namespace rb {

namespace {

bool Meet(int groupA, int maskA, int groupB, int maskB) { return (groupA & maskB) != 0 && (groupB & maskA) != 0; }

}  // namespace

Broadphase::Broadphase() {
  // Room for every kind of proxy the game's layers make, and for a deep tree's walk: a running world
  // then takes nothing from the heap here.
  trees.reserve(32);
  stack.reserve(256);
}

Broadphase::~Broadphase() {
  while (live) {
    Proxy* p = live;
    live = p->next;
    delete p;
  }
}

int Broadphase::TreeFor(int group, int mask) {
  for (std::size_t i = 0; i < trees.size(); ++i)
    if (trees[i]->group == group && trees[i]->mask == mask) return static_cast<int>(i);
  const int index = static_cast<int>(trees.size());
  auto tree = std::make_unique<Tree>();
  tree->meets.reserve(32);
  tree->group = group;
  tree->mask = mask;
  trees.push_back(std::move(tree));
  for (int i = 0; i < index; ++i) {
    Tree& other = *trees[static_cast<std::size_t>(i)];
    if (!Meet(group, mask, other.group, other.mask)) continue;
    other.meets.push_back(index);
    trees.back()->meets.push_back(i);
  }
  if (Meet(group, mask, group, mask)) trees.back()->meets.push_back(index);
  // Trees in the order they were made, so that pairs are met in the same order in every run.
  std::sort(trees.back()->meets.begin(), trees.back()->meets.end());
  return index;
}

template <class F>
void Broadphase::Visit(const btDbvtNode* root, const btDbvtVolume& v, F&& f) {
  if (!root) return;
  stack.clear();
  stack.push_back(root);
  while (!stack.empty()) {
    const btDbvtNode* n = stack.back();
    stack.pop_back();
    if (!Intersect(n->volume, v)) continue;
    if (n->isinternal()) {
      stack.push_back(n->childs[0]);
      stack.push_back(n->childs[1]);
    } else {
      f(n);
    }
  }
}

void Broadphase::Collide(Proxy& p) {
  const btDbvtVolume v = p.leaf->volume;
  for (int t : trees[static_cast<std::size_t>(p.tree)]->meets)
    Visit(trees[static_cast<std::size_t>(t)]->dbvt.m_root, v, [&](const btDbvtNode* leaf) {
      auto* other = static_cast<Proxy*>(leaf->data);
      if (other == &p) return;
      // The pair cache asks the world's filter first, and keeps a pair it already holds.
      if (pairs.addOverlappingPair(&p, other)) ++found;
    });
}

btBroadphaseProxy* Broadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int /*shapeType*/,
                                           void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                           btDispatcher* /*dispatcher*/) {
  auto* p = new Proxy();
  p->next = live;
  if (live) live->prev = p;
  live = p;
  p->m_clientObject = userPtr;
  p->m_collisionFilterGroup = collisionFilterGroup;
  p->m_collisionFilterMask = collisionFilterMask;
  p->m_aabbMin = aabbMin;
  p->m_aabbMax = aabbMax;
  p->m_uniqueId = ++nextId;
  p->tree = TreeFor(collisionFilterGroup, collisionFilterMask);
  btDbvtVolume v = btDbvtVolume::FromMM(aabbMin, aabbMax);
  v.Expand(btVector3(kMargin, kMargin, kMargin));
  p->leaf = trees[static_cast<std::size_t>(p->tree)]->dbvt.insert(v, p);
  Collide(*p);
  return p;
}

void Broadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
  auto* p = static_cast<Proxy*>(proxy);
  trees[static_cast<std::size_t>(p->tree)]->dbvt.remove(p->leaf);
  p->leaf = nullptr;
  pairs.removeOverlappingPairsContainingProxy(p, dispatcher);
  if (p->prev) p->prev->next = p->next;
  if (p->next) p->next->prev = p->prev;
  if (live == p) live = p->next;
  delete p;
}

void Broadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                         btDispatcher* /*dispatcher*/) {
  auto* p = static_cast<Proxy*>(proxy);
  p->m_aabbMin = aabbMin;
  p->m_aabbMax = aabbMax;
  btDbvtVolume v = btDbvtVolume::FromMM(aabbMin, aabbMax);
  if (p->leaf->volume.Contain(v)) return;
  v.Expand(btVector3(kMargin, kMargin, kMargin));
  trees[static_cast<std::size_t>(p->tree)]->dbvt.update(p->leaf, v);
  Collide(*p);
}

void Broadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
  aabbMin = proxy->m_aabbMin;
  aabbMax = proxy->m_aabbMax;
}

namespace {

struct RayTester : btDbvt::ICollide {
  explicit RayTester(btBroadphaseRayCallback& cb) : cb(cb) {}
  void Process(const btDbvtNode* leaf) override { cb.process(static_cast<const btBroadphaseProxy*>(leaf->data)); }
  btBroadphaseRayCallback& cb;
};

}  // namespace

void Broadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                         const btVector3& aabbMin, const btVector3& aabbMax) {
  RayTester tester(rayCallback);
  for (auto& t : trees)
    t->dbvt.rayTestInternal(t->dbvt.m_root, rayFrom, rayTo, rayCallback.m_rayDirectionInverse, rayCallback.m_signs,
                            rayCallback.m_lambda_max, aabbMin, aabbMax, rays, tester);
}

void Broadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) {
  const btDbvtVolume v = btDbvtVolume::FromMM(aabbMin, aabbMax);
  for (auto& t : trees)
    Visit(t->dbvt.m_root, v, [&](const btDbvtNode* leaf) {
      // Against the proxy's own bounds, not its leaf's: a query finds what it touches.
      const auto* p = static_cast<const btBroadphaseProxy*>(leaf->data);
      if (TestAabbAgainstAabb2(aabbMin, aabbMax, p->m_aabbMin, p->m_aabbMax)) callback.process(p);
    });
}

void Broadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  for (auto& t : trees) t->dbvt.optimizeIncremental(1);
  // Pairs whose leaves came apart are dropped, a tenth of the list a step (at least as many as were
  // met since the last check), as Bullet's own tree does; every step, so that none lingers in a world
  // at rest.
  btBroadphasePairArray& list = pairs.getOverlappingPairArray();
  int n = std::min(list.size(), std::max(found, list.size() / 10));
  for (int i = 0; i < n && list.size() > 0; ++i) {
    btBroadphasePair& pair = list[(cleanupFrom + i) % list.size()];
    auto* a = static_cast<Proxy*>(pair.m_pProxy0);
    auto* b = static_cast<Proxy*>(pair.m_pProxy1);
    if (!Intersect(a->leaf->volume, b->leaf->volume)) {
      pairs.removeOverlappingPair(a, b, dispatcher);
      --n;
      --i;
    }
  }
  cleanupFrom = list.size() > 0 ? (cleanupFrom + n) % list.size() : 0;
  found = 1;
}

void Broadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
  bool any = false;
  btDbvtVolume bounds = btDbvtVolume::FromCR(btVector3(0, 0, 0), 0);
  for (const auto& t : trees) {
    if (t->dbvt.empty()) continue;
    if (any)
      Merge(bounds, t->dbvt.m_root->volume, bounds);
    else
      bounds = t->dbvt.m_root->volume;
    any = true;
  }
  aabbMin = bounds.Mins();
  aabbMax = bounds.Maxs();
}

}  // namespace rb
