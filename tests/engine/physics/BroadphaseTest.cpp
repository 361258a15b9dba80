// The world's broadphase keeps a tree for each kind of proxy and larger leaves than its proxies: it
// must still hold every pair whose bounds meet and whose filters allow it, hold none the filters forbid,
// let go of pairs that came apart, and find every proxy for a ray or a box, whichever tree it is in.
#include "engine/physics/Broadphase.h"

#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <LinearMath/btAabbUtil2.h>

#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace rb::test {
namespace {

// Three kinds, as in a brawl: limbs (meet scenery and blades, never limbs), blades (meet limbs and
// scenery) and scenery (meets the other two).
struct Kind {
  int group, mask;
};
constexpr Kind kLimb{1, 2 | 4};
constexpr Kind kBlade{2, 1 | 4};
constexpr Kind kScenery{4, 1 | 2};
constexpr Kind kKinds[] = {kLimb, kBlade, kScenery};

bool Meet(const btBroadphaseProxy& a, const btBroadphaseProxy& b) {
  return (a.m_collisionFilterGroup & b.m_collisionFilterMask) && (b.m_collisionFilterGroup & a.m_collisionFilterMask);
}

struct Box {
  btVector3 centre;
  btVector3 half;
  btBroadphaseProxy* proxy = nullptr;
  btVector3 Min() const { return centre - half; }
  btVector3 Max() const { return centre + half; }
};

using PairSet = std::set<std::pair<int, int>>;

PairSet Held(Broadphase& bp) {
  PairSet held;
  btBroadphasePairArray& list = bp.getOverlappingPairCache()->getOverlappingPairArray();
  for (int i = 0; i < list.size(); ++i) {
    int a = list[i].m_pProxy0->getUid(), b = list[i].m_pProxy1->getUid();
    held.insert({std::min(a, b), std::max(a, b)});
  }
  return held;
}

struct Scene {
  Broadphase bp;
  std::vector<Box> boxes;
  std::mt19937 random{7};

  void Add(const Kind& k, const btVector3& centre, const btVector3& half) {
    Box b{centre, half};
    b.proxy = bp.createProxy(b.Min(), b.Max(), 0, nullptr, k.group, k.mask, nullptr);
    boxes.push_back(b);
  }
  void Step() {
    std::uniform_real_distribution<float> move(-0.08f, 0.08f);
    for (Box& b : boxes) {
      if (b.proxy->m_collisionFilterGroup == kScenery.group) continue;
      b.centre += btVector3(move(random), move(random), move(random));
      bp.setAabb(b.proxy, b.Min(), b.Max(), nullptr);
    }
    bp.calculateOverlappingPairs(nullptr);
  }
  // Every pair whose own bounds overlap and whose filters meet must be held, and no pair that cannot.
  void ExpectPairsComplete() {
    PairSet held = Held(bp);
    for (std::size_t i = 0; i < boxes.size(); ++i)
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        const Box& a = boxes[i];
        const Box& b = boxes[j];
        int ua = a.proxy->getUid(), ub = b.proxy->getUid();
        std::pair<int, int> key{std::min(ua, ub), std::max(ua, ub)};
        if (!Meet(*a.proxy, *b.proxy)) {
          EXPECT_EQ(held.count(key), 0u) << "a forbidden pair " << ua << "-" << ub;
        } else if (TestAabbAgainstAabb2(a.Min(), a.Max(), b.Min(), b.Max())) {
          EXPECT_EQ(held.count(key), 1u) << "a missed pair " << ua << "-" << ub;
        }
      }
  }
};

TEST(Broadphase, HoldsEveryAllowedPairOfMovingProxiesAndNoForbiddenOne) {
  Scene s;
  std::uniform_real_distribution<float> at(-2.0f, 2.0f);
  for (int i = 0; i < 60; ++i) {
    const Kind& k = kKinds[i % 2];  // limbs and blades, moving
    s.Add(k, btVector3(at(s.random), at(s.random), at(s.random)), btVector3(0.2f, 0.3f, 0.2f));
  }
  s.Add(kScenery, btVector3(0, -2.5f, 0), btVector3(5, 0.5f, 5));  // a floor
  s.Add(kScenery, btVector3(2.5f, 0, 0), btVector3(0.5f, 3, 5));   // a wall
  EXPECT_EQ(s.bp.TreeCount(), 3);
  s.ExpectPairsComplete();
  for (int step = 0; step < 60; ++step) {
    s.Step();
    s.ExpectPairsComplete();
  }
}

TEST(Broadphase, LetsGoOfPairsThatCameApartAndOfAProxyItDestroys) {
  Scene s;
  s.Add(kLimb, btVector3(0, 0, 0), btVector3(0.5f, 0.5f, 0.5f));
  s.Add(kBlade, btVector3(0.8f, 0, 0), btVector3(0.5f, 0.5f, 0.5f));
  s.Add(kScenery, btVector3(0, -1, 0), btVector3(5, 0.6f, 5));
  s.bp.calculateOverlappingPairs(nullptr);
  EXPECT_EQ(Held(s.bp).size(), 3u);
  // The blade flies off: within a few steps (the check goes through the list a part at a time) its
  // pairs are gone.
  s.boxes[1].centre = btVector3(20, 20, 20);
  s.bp.setAabb(s.boxes[1].proxy, s.boxes[1].Min(), s.boxes[1].Max(), nullptr);
  for (int i = 0; i < 20; ++i) s.bp.calculateOverlappingPairs(nullptr);
  EXPECT_EQ(Held(s.bp).size(), 1u);
  // The limb goes: nothing is left, and its proxy is handed out again without stale pairs.
  s.bp.destroyProxy(s.boxes[0].proxy, nullptr);
  EXPECT_EQ(Held(s.bp).size(), 0u);
  s.Add(kLimb, btVector3(30, 30, 30), btVector3(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(Held(s.bp).size(), 0u);
}

struct Collect : btBroadphaseRayCallback {
  std::set<int> found;
  bool process(const btBroadphaseProxy* proxy) override {
    found.insert(proxy->getUid());
    return true;
  }
};

TEST(Broadphase, RaysAndBoxesFindProxiesInEveryTreeByTheirOwnBounds) {
  Scene s;
  s.Add(kLimb, btVector3(0, 0, 0), btVector3(0.2f, 0.2f, 0.2f));
  s.Add(kBlade, btVector3(2, 0, 0), btVector3(0.2f, 0.2f, 0.2f));
  s.Add(kScenery, btVector3(4, 0, 0), btVector3(0.2f, 0.2f, 0.2f));
  const int limb = s.boxes[0].proxy->getUid(), blade = s.boxes[1].proxy->getUid(), scenery = s.boxes[2].proxy->getUid();
  struct Case {
    const char* what;
    btVector3 min, max;
    std::set<int> expected;
  };
  // 0.22 past the limb is inside its leaf (which reaches Broadphase::kMargin further) but outside it.
  const Case boxes[] = {
      {"all three", btVector3(-1, -1, -1), btVector3(5, 1, 1), {limb, blade, scenery}},
      {"the blade only", btVector3(1.9f, -0.1f, -0.1f), btVector3(2.1f, 0.1f, 0.1f), {blade}},
      {"just past the limb", btVector3(0.22f, -0.1f, -0.1f), btVector3(0.24f, 0.1f, 0.1f), {}},
  };
  for (const Case& c : boxes) {
    Collect cb;
    s.bp.aabbTest(c.min, c.max, cb);
    EXPECT_EQ(cb.found, c.expected) << c.what;
  }
  // A ray along the row meets all three, whichever tree each is in.
  Collect ray;
  const btVector3 from(-1, 0, 0), to(5, 0, 0);
  btVector3 dir = (to - from).normalized();
  ray.m_rayDirectionInverse = btVector3(dir[0] == 0 ? BT_LARGE_FLOAT : 1 / dir[0], BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  ray.m_signs[0] = ray.m_rayDirectionInverse[0] < 0;
  ray.m_signs[1] = ray.m_rayDirectionInverse[1] < 0;
  ray.m_signs[2] = ray.m_rayDirectionInverse[2] < 0;
  ray.m_lambda_max = dir.dot(to - from);
  s.bp.rayTest(from, to, ray);
  EXPECT_EQ(ray.found, (std::set<int>{limb, blade, scenery}));
}

}  // namespace
}  // namespace rb::test
