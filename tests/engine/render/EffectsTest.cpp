/*
 * Checks the short-lived visual effects: particles, decals and the flash on meshes. Each test
 * starts an effect, runs the engine for a set time and looks at what is left, so the run times are
 * chosen to fall just before or just after an effect's end. Particle counts also depend on the
 * quality level, which the tests set through a settings object shared with the engine.
 */
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "engine/render/DecalSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/QualitySettings.h"

namespace rb::test {
namespace {

struct Effects : SceneFixture, ::testing::Test {
  std::shared_ptr<QualitySettings> quality = std::make_shared<QualitySettings>();
  ParticleSystem* particles = nullptr;
  void SetUp() override {
    // Provided before the load, so the service is already there when the particle system is added.
    engine.GetServices().Provide<QualitySettings>(quality);
    Load([this](Scene& s) {
      auto& o = s.CreateObject("Confetti");
      o.GetTransform().SetPosition({0, 1, 0});
      particles = &o.AddComponent<ParticleSystem>();
    });
  }
  ParticleEmitterSettings Settings() {
    ParticleEmitterSettings e;
    e.lifetime = 1.0f;
    // With no spread every particle lives exactly one second, so a whole burst ends together. The
    // limit of 1000 is far above the largest burst here and never cuts one short.
    e.lifetimeSpread = 0.0f;
    e.maxParticles = 1000;
    e.colours = {{1, 0, 0, 1}};
    return e;
  }
};

TEST_F(Effects, ABurstFollowsTheQualityMultiplierAndEveryParticleDiesOnTime) {
  particles->SetEmitter(Settings());
  // A burst of 100 is scaled by the level: 35 at level 0, 100 at level 2 and 150 at level 3.
  for (auto [level, expected] : {std::pair{0, 35}, std::pair{2, 100}, std::pair{3, 150}}) {
    SCOPED_TRACE(level);
    quality->SetQualityLevel(level);
    particles->Burst(100);
    EXPECT_EQ(particles->LiveCount(), expected);
    engine.RunSeconds(0.5);
    EXPECT_EQ(static_cast<int>(particles->Particles().size()), expected);  // the drawn list follows
    // This makes 1.05 s in all, just past the lifetime, so the next level starts from an empty
    // system.
    engine.RunSeconds(0.55);
    EXPECT_EQ(particles->LiveCount(), 0);
    EXPECT_TRUE(particles->Particles().empty());
  }
}

TEST_F(Effects, APlayingEmitterSpawnsAtItsRateFallsAndFadesAndStopsWhenStopped) {
  ParticleEmitterSettings e = Settings();
  e.rate = 60.0f;
  // With no starting speed or spread, particles leave the emitter's height of 1 only by falling.
  e.velocity = {0, 0, 0};
  e.velocitySpread = 0.0f;
  e.spawnRadius = 0.0f;
  e.fadeOut = 0.5f;
  particles->SetEmitter(e);
  particles->Play();
  engine.RunSeconds(0.5);
  // 60 a second for half a second gives 30, and none is old enough to die yet. The margin of 2
  // allows for how frames divide the time.
  EXPECT_NEAR(particles->LiveCount(), 30, 2);
  float lowest = 10.0f, faintest = 1.0f;
  for (const Particle& p : particles->Particles()) {
    lowest = std::min(lowest, p.position.y);
    faintest = std::min(faintest, p.colour.a);
  }
  EXPECT_LT(lowest, 1.0f);  // gravity pulled the older ones down
  EXPECT_LT(faintest, 1.0f);
  particles->Stop();
  engine.RunSeconds(1.1);
  EXPECT_EQ(particles->LiveCount(), 0);
}

TEST_F(Effects, ParticlesDoNotDrawOnTheGameRandomSequence) {
  SceneFixture plain;  // same seed, no particles
  auto expected = plain.engine.GetRandom().Range(1000000);
  particles->SetEmitter(Settings());
  particles->Burst(50);
  engine.RunFrames(5);
  // Both engines make their first draw here, so the values agree only if the burst and the five
  // frames took nothing from this sequence.
  EXPECT_EQ(engine.GetRandom().Range(1000000), expected);
}

TEST_F(Effects, DecalsStayThenFadeOutAndAreRemovedAndTheOldestGoFirst) {
  DecalSystem& decals = engine.CurrentScene()->System<DecalSystem>();
  Decal& d = decals.Add({0, 0, 0}, 0.5f, {0.5f, 0, 0, 1}, 10.0f);
  EXPECT_FLOAT_EQ(d.fadeSeconds, 4.0f);
  double born = d.born;
  // A life of 10 s with a fade of 4 s keeps the decal full until 6 s. At 8 s half the fade is
  // left, and at 10 s nothing.
  EXPECT_FLOAT_EQ(DecalSystem::Opacity(d, born + 5.9), 1.0f);
  EXPECT_NEAR(DecalSystem::Opacity(d, born + 8.0), 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(DecalSystem::Opacity(d, born + 10.0), 0.0f);
  engine.RunSeconds(9.9);
  EXPECT_EQ(decals.Decals().size(), 1u);
  engine.RunSeconds(0.2);
  EXPECT_TRUE(decals.Decals().empty());

  decals.SetLimit(3);
  // Of the five decals the limit of 3 drops those at x = 0 and 1, which leaves 2, 3 and 4 in the
  // order they were added.
  for (int i = 0; i < 5; ++i) decals.Add({static_cast<float>(i), 0, 0}, 0.5f, {1, 0, 0, 1});
  ASSERT_EQ(decals.Decals().size(), 3u);
  EXPECT_EQ(decals.Decals().front().position.x, 2.0f);
  EXPECT_EQ(decals.Decals().back().position.x, 4.0f);
}

TEST_F(Effects, AFlashIsStrongAtOnceAndGoneAfterItsTime) {
  auto& fighter = engine.CurrentScene()->CreateObject("Fighter");
  auto& arm = engine.CurrentScene()->CreateObject("Arm", &fighter);
  MeshRenderer& body = AddMesh(fighter, Mesh::Capsule(0.3f, 1.8f));
  MeshRenderer& limb = AddMesh(arm, Mesh::Capsule(0.1f, 0.6f));
  EXPECT_EQ(body.FlashAmount(), 0.0f);
  // Called on the fighter alone, yet it must reach the arm's mesh below it too.
  FlashAll(fighter, {1, 1, 1}, 0.2f);
  EXPECT_FLOAT_EQ(body.FlashAmount(), 1.0f);
  EXPECT_FLOAT_EQ(limb.FlashAmount(), 1.0f);
  engine.RunSeconds(0.1);
  EXPECT_GT(limb.FlashAmount(), 0.0f);
  // Halfway through the 0.2 s an even fade would stand at 0.5; less than that means the flash
  // drops faster at first.
  EXPECT_LT(limb.FlashAmount(), 0.5f);
  engine.RunSeconds(0.11);
  EXPECT_EQ(limb.FlashAmount(), 0.0f);
}

}  // namespace
}  // namespace rb::test
