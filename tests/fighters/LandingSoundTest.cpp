// A loose weapon's knock as it lands: heard once a bounce, louder from higher, silent sliding or lying.
#include <gtest/gtest.h>

#include "FighterFixture.h"
#include "fighters/LandingSound.h"

namespace rb::test {
namespace {

struct LandingSounds : FighterFixture {
  LandingSound* sound = nullptr;
  PhysicsBody* body = nullptr;

  // A sword-sized bar dropped from `height` (its underside over the floor), moving at `velocity`.
  void Drop(float height, glm::vec3 velocity = glm::vec3(0.0f)) {
    build = [this, height, velocity](Scene& s) {
      auto& bar = s.CreateObject("Dropped Sword");
      bar.SetLayer(Layers::kWeapon);
      bar.GetTransform().SetPosition({0, height + 0.025f, 0});
      body = &bar.AddComponent<PhysicsBody>(1.5f);
      auto& shape = bar.AddComponent<Collider>();
      shape.SetBox({0.07f, 0.05f, 0.85f});
      shape.SetMaterial(0.7f, 0.1f);
      body->SetMassPropertiesFrom(shape);
      body->SetVelocity(velocity);
      auto& emitter = bar.AddComponent<AudioEmitter>();
      sound = &bar.AddComponent<LandingSound>();
      sound->audioSource = &emitter;
      sound->clips = {Clip("knock")};
    };
    Load();
    heardBefore = Sounds("Dropped Sword", "knock");  // the trace runs on across the drops
  }
  int Heard() { return Sounds("Dropped Sword", "knock") - heardBefore; }
  int heardBefore = 0;
};

TEST_F(LandingSounds, AFallKnocksLouderFromHigherAndNotAgainOnceItLies) {
  struct Case {
    float height;
    bool heard;
  };
  const Case cases[] = {{0.0f, false}, {0.02f, false}, {0.3f, true}, {1.0f, true}, {2.5f, true}};
  float louder = 0.0f;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.height);
    Drop(k.height);
    Frames(150);
    EXPECT_EQ(sound->Knocks() > 0, k.heard);
    EXPECT_EQ(Heard(), sound->Knocks()) << "each knock is one sound";
    if (k.heard) {
      EXPECT_GT(sound->LastVolume(), 0.0f);
      EXPECT_LE(sound->LastVolume(), 1.0f);
    }
    EXPECT_LT(glm::length(body->Velocity()), 0.1f) << "it has come to rest";
    const int knocks = sound->Knocks();
    Frames(90);
    EXPECT_EQ(sound->Knocks(), knocks) << "lying still, it is silent";
    if (!k.heard) continue;
    // The first knock is the hardest: compare the landing, not the last small bounce.
    Drop(k.height);
    for (int i = 0; i < 180 && sound->Knocks() == 0; ++i) Frame();
    EXPECT_GT(sound->LastVolume(), louder) << "a higher fall lands harder";
    louder = sound->LastVolume();
  }
}

TEST_F(LandingSounds, SlidingAlongTheFloorIsSilentAndKnocksComeNoCloserThanTheCooldown) {
  Drop(0.0f, {4.0f, 0.0f, 0.0f});
  Frames(120);
  EXPECT_EQ(sound->Knocks(), 0) << "a slide is no landing";

  Drop(1.5f);
  std::vector<double> at;
  for (int i = 0; i < 180; ++i) {
    const int before = sound->Knocks();
    Frame();
    if (sound->Knocks() > before) at.push_back(engine.GetTime().GameTime());
  }
  ASSERT_FALSE(at.empty());
  for (std::size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], LandingSound::kCooldown - 1e-9);
}

}  // namespace
}  // namespace rb::test
