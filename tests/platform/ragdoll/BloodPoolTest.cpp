/*
 * Exercises the blood pool by spawning sprays, running the engine past the time they were given
 * and then comparing the pool's held and resting counts with what the scene contains. The first
 * spawn fills a batch, later ones take resting instances, and new objects appear once none is
 * resting. A reused spray is compared field by field with one instantiated beside it. Every test
 * shares one fixture, whose template is a blood spray except where a plain one is made to show
 * that it is not pooled.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ArenaContext.h"
#include "engine/render/ParticleSystem.h"
#include "platform/BloodDecals.h"
#include "platform/BloodPool.h"

namespace rb::test {
namespace {

// Runs a function once, in the next physics step: where a blow's blood is made.
class AtNextStep : public Behaviour {
  RB_BEHAVIOUR(AtNextStep)
 public:
  std::function<void()> run;
  void OnPhysicsStep() override {
    // The function is moved out before it is called, so later steps find nothing left to run.
    if (auto f = std::move(run)) f();
    // A moved-from std::function is valid but in an unspecified state, so the explicit null is
    // what makes it surely empty.
    run = nullptr;
  }
};

struct Pooled : ArenaContext {
  TemplateRef tpl = BloodDecals::Templates()[1];
  BloodPool& Pool() { return scene->System<BloodPool>(); }
  static BloodDecals& Blood(SceneObject& o) { return *o.GetComponent<BloodDecals>(); }
  static const std::vector<Particle>& Drawn(SceneObject& o) { return o.GetComponent<ParticleSystem>()->Particles(); }
  int SprayObjects() const {
    int n = 0;
    for (SceneObject* o : scene->AllObjects(true)) n += o->GetComponent<BloodDecals>() ? 1 : 0;
    return n;
  }
};

TEST_F(Pooled, ASprayUsedAgainIsTheSameAsAFreshOneMadeInTheSameFrame) {
  SceneObject& first = Pool().Spawn(tpl, {0, 1, 0}, LookRotation({1, 0, 0}), 1.0);
  // 1.1 s outlasts the 1.0 s given to Spawn, so the spray is back at rest when the counts are
  // read.
  engine.RunSeconds(1.1);
  ASSERT_EQ(Pool().Resting(*tpl), BloodPool::kFirstBatch);
  EXPECT_FALSE(Blood(first).Enabled());
  EXPECT_TRUE(Drawn(first).empty()) << "a resting spray draws nothing";

  const glm::vec3 at(1.5f, 1.3f, -2.0f);
  const glm::quat facing = LookRotation({0, 0.2f, -1});
  SceneObject* reusedAt = nullptr;
  SceneObject* freshAt = nullptr;
  // Both sprays are made inside one physics step, so they start with the same timing and can be
  // compared frame by frame without an offset.
  scene->CreateObject("Blow").AddComponent<AtNextStep>().run = [&] {
    reusedAt = &Pool().Spawn(tpl, at, facing, 1.0);
    freshAt = &scene->Instantiate(*tpl, at, facing);
  };
  engine.RunFrame(Time::kFixedDelta);
  ASSERT_TRUE(reusedAt && freshAt);
  SceneObject& reused = *reusedAt;
  SceneObject& fresh = *freshAt;
  EXPECT_EQ(&reused, &first) << "the resting instance is taken before a new one is made";
  EXPECT_EQ(Pool().Held(*tpl), BloodPool::kFirstBatch);
  // Frame by frame: the same drops, the same list drawn, the same decal.
  for (int frame = 0; frame <= 40; ++frame) {
    SCOPED_TRACE(frame);
    const auto& a = Blood(reused).Particles();
    const auto& b = Blood(fresh).Particles();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].position, b[i].position);
      EXPECT_EQ(a[i].velocity, b[i].velocity);
      EXPECT_EQ(a[i].lifetime, b[i].lifetime);
    }
    ASSERT_EQ(Drawn(reused).size(), Drawn(fresh).size());
    EXPECT_EQ(Blood(reused).GetDecal().placed, Blood(fresh).GetDecal().placed);
    EXPECT_EQ(Blood(reused).GetDecal().position, Blood(fresh).GetDecal().position);
    engine.RunFrame(Time::kFixedDelta);
  }
  // Without this the decal comparisons could pass with neither decal ever placed.
  EXPECT_TRUE(Blood(fresh).GetDecal().placed);
}

TEST_F(Pooled, OnceWarmABrawlsBloodLeavesTheHierarchyAndItsKeptListsAlone) {
  Pool().Spawn(tpl, {0, 1, 0}, LookRotation({1, 0, 0}), 1.0);
  engine.RunSeconds(1.1);
  // The baseline is taken after the first spawn, because filling the batch itself adds objects to
  // the hierarchy.
  const std::uint64_t version = scene->HierarchyVersion();
  const std::vector<ParticleSystem*>* kept = &scene->Kept<ParticleSystem>();
  const std::size_t keptCount = kept->size();
  // A blow every eighth frame keeps the whole first batch in the air at once.
  for (int blow = 0; blow < 16; ++blow) {
    Pool().Spawn(tpl, {0.1f * static_cast<float>(blow), 1, 0}, LookRotation({1, 0, 0}), 1.0);
    // Eight frames at 1/60 s are 0.133 s, so a spray living 1.0 s spans 7.5 blows and up to eight
    // overlap.
    for (int f = 0; f < 8; ++f) engine.RunFrame(1.0 / 60);
    ASSERT_EQ(scene->HierarchyVersion(), version) << "blow " << blow;
  }
  engine.RunSeconds(1.1);
  EXPECT_EQ(scene->HierarchyVersion(), version);
  EXPECT_EQ(&scene->Kept<ParticleSystem>(), kept);
  EXPECT_EQ(scene->Kept<ParticleSystem>().size(), keptCount);
  EXPECT_EQ(Pool().Resting(*tpl), BloodPool::kFirstBatch);
  for (ParticleSystem* ps : scene->Kept<ParticleSystem>()) EXPECT_TRUE(ps->Particles().empty());
}

TEST_F(Pooled, MoreAtOnceThanItHoldsMakesNewOnesAndThoseBeyondItsKeepGoAtTheEnd) {
  Pool().SetKeep(10);
  // No frame runs between the spawns, so none can come back to rest and all twelve need their own
  // instance. After their time, the two above the keep of 10 are gone.
  for (int i = 0; i < 12; ++i) Pool().Spawn(tpl, {0, 1, 0.1f * static_cast<float>(i)}, LookRotation({1, 0, 0}), 1.0);
  EXPECT_EQ(Pool().Held(*tpl), 12u) << "the first batch, then one more for each blow past it";
  EXPECT_EQ(Pool().Resting(*tpl), 0u);
  engine.RunSeconds(1.1);
  EXPECT_EQ(Pool().Held(*tpl), 10u);
  EXPECT_EQ(Pool().Resting(*tpl), 10u);
  EXPECT_EQ(SprayObjects(), 10);
}

TEST_F(Pooled, AnInstanceWithoutASprayIsNotKeptButDestroyedAfterItsTime) {
  auto plain = MakeTemplate("Plain", [](SceneObject&) {});
  Pool().Spawn(plain, {0, 1, 0}, glm::quat(1, 0, 0, 0), 0.5);
  ASSERT_NE(scene->Find("Plain"), nullptr);
  engine.RunSeconds(0.6);
  EXPECT_EQ(scene->FindAny("Plain"), nullptr);
  EXPECT_EQ(Pool().Held(*plain), 0u);
}

}  // namespace
}  // namespace rb::test
