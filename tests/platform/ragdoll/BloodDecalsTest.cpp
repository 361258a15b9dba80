/*
 * Spawns blood bursts in the walled arena and checks their particles and the decal they leave. A
 * burst has its particles as soon as its template is instantiated; running engine frames then
 * moves them to the floor, places the decal and fades it. Order matters in these tests: launch
 * values are read before the first frame, and the opacity at placement before time runs on.
 */
#include <gtest/gtest.h>

#include <set>

#include "ArenaContext.h"
#include "platform/BloodDecals.h"

namespace rb::test {
namespace {

using Blood = ArenaContext;

TEST_F(Blood, TheTemplatesAreDistinctSpraysOfRisingWeight) {
  auto templates = BloodDecals::Templates();
  ASSERT_EQ(templates.size(), 3u);
  std::set<std::string> names;
  // Starting from 0 makes the first template prove that it has particles, and the strict
  // comparison then demands a rise each time.
  int last = 0;
  for (const auto& t : templates) {
    names.insert(t->Name());
    BloodDecals& b = *scene->Instantiate(*t, {0, 1, 0}).GetComponent<BloodDecals>();
    EXPECT_GT(b.particleCount, last);
    last = b.particleCount;
    EXPECT_EQ(b.LiveParticles(), b.particleCount);  // the burst is there from creation
  }
  EXPECT_EQ(names.size(), 3u);
}

TEST_F(Blood, ABurstSpraysAlongTheNormalFallsAndLeavesADecalThatFades) {
  // A hit at chest height on a body facing +X: the normal points out of it, along +X.
  glm::vec3 hit(0, 1.2f, 0);
  SceneObject& o = scene->Instantiate(*BloodDecals::Templates()[1], hit, LookRotation({1, 0, 0}));
  BloodDecals& b = *o.GetComponent<BloodDecals>();
  // Dividing velocity.x by the speed gives the cosine of the angle to +X. A particle inside the
  // cone has at least this cosine: with a spread of 0.5 radians, for example, about 0.878.
  const float cosSpread = std::cos(b.spread);
  for (const auto& p : b.Particles()) {
    EXPECT_EQ(p.position, hit);
    float speed = glm::length(p.velocity);
    EXPECT_GE(speed, b.minSpeed);
    EXPECT_LE(speed, b.maxSpeed);
    EXPECT_GE(p.velocity.x / speed, cosSpread - 1e-4f);
    EXPECT_GE(p.lifetime, b.minLifetime);
    EXPECT_LE(p.lifetime, b.maxLifetime);
  }
  EXPECT_FALSE(b.GetDecal().placed);
  float decalOpacity = -1.0f;
  // Allows at most one second and stops at the frame that places the decal, before it has had time
  // to fade much.
  for (int i = 0; i < 60 && !b.GetDecal().placed; ++i) engine.RunFrame(1.0 / 60);
  ASSERT_TRUE(b.GetDecal().placed) << "the spray never reached the floor";
  EXPECT_NEAR(b.GetDecal().position.y, 0.0f, 1e-4f);
  EXPECT_GT(b.GetDecal().position.x, hit.x);  // downrange of the spray
  EXPECT_NEAR(b.GetDecal().normal.y, 1.0f, 1e-4f);
  decalOpacity = b.GetDecal().opacity;
  for (const auto& p : b.Particles()) EXPECT_GE(p.position.y, 0.0f);
  // No lifetime exceeds maxLifetime, so after this long all particles must be gone.
  engine.RunSeconds(b.maxLifetime);
  EXPECT_EQ(b.LiveParticles(), 0);
  EXPECT_LT(b.GetDecal().opacity, decalOpacity);
  engine.RunSeconds(b.fadeTime);
  EXPECT_FLOAT_EQ(b.GetDecal().opacity, 0.0f);
}

TEST_F(Blood, TheSameHitSpraysTheSameWayAndTakesNothingFromTheGamesRandomNumbers) {
  std::uint64_t before = engine.GetRandom().NextU64();
  auto tpl = BloodDecals::Templates()[2];
  auto& a = *scene->Instantiate(*tpl, {1, 1, 1}, LookRotation({0, 0, 1})).GetComponent<BloodDecals>();
  auto& b = *scene->Instantiate(*tpl, {1, 1, 1}, LookRotation({0, 0, 1})).GetComponent<BloodDecals>();
  ASSERT_EQ(a.Particles().size(), b.Particles().size());
  for (std::size_t i = 0; i < a.Particles().size(); ++i)
    EXPECT_EQ(a.Particles()[i].velocity, b.Particles()[i].velocity);
  Engine fresh(QuietConfig());
  // Catches up with the one number drawn above, so the next draws match only if the two bursts
  // took none from the engine's generator.
  fresh.GetRandom().NextU64();
  EXPECT_EQ(engine.GetRandom().NextU64(), fresh.GetRandom().NextU64());
  (void)before;
}

TEST_F(Blood, WithNoGroundBelowThereIsNoDecal) {
  // Far outside the walls, so the spray has no floor to hit and must simply expire.
  BloodDecals& b = *scene->Instantiate(*BloodDecals::Templates()[0], {100, 1, 100}).GetComponent<BloodDecals>();
  engine.RunSeconds(1.0);
  EXPECT_FALSE(b.GetDecal().placed);
  EXPECT_EQ(b.LiveParticles(), 0);
}

}  // namespace
}  // namespace rb::test
