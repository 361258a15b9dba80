/*
 * Runs the same seeded brawl twice and demands identical results down to the bits. The brawl
 * steers the fighters in the physics step and poses their sword arms each frame, while a blade on
 * each sword turns contacts into blood and damage until rigs leave the animated mode. Each run
 * builds its own engine and records poses at checkpoints along with totals of contacts and downs.
 * The totals also show that the fight really happened, since two idle runs would match trivially.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "content/TestArena.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsBody.h"
#include "platform/BloodDecals.h"
#include "platform/RagdollHitReceiver.h"
#include "platform/RagdollRig.h"

namespace rb::test {
namespace {

// A sword that hurts: blood at every contact point, a hit on the body it touched.
class Blade : public Behaviour {
  RB_BEHAVIOUR(Blade)
 public:
  void OnContactBegin(const Contact& c) override {
    ++contacts;
    for (const ContactPoint& p : c.points) {
      // The counter was raised just before, so the first contact uses index 1, and the modulo
      // wraps it round the list. All points of one contact share a template.
      auto& blood = GetScene().Instantiate(*templates[static_cast<std::size_t>(contacts) % templates.size()],
                                           p.position, LookRotation(p.normal));
      GetScene().Destroy(blood, 1.0);
    }
    if (c.otherBody)
      if (auto* r = c.otherBody->Object().GetComponent<RagdollHitReceiver>()) r->Hit(35.0f);
  }
  std::vector<TemplateRef> templates = BloodDecals::Templates();
  int contacts = 0;
};

// Each fighter walks at its nearest neighbour and swings its sword arm in a fixed rhythm.
class Brawl : public Behaviour {
  RB_BEHAVIOUR(Brawl)
 public:
  std::vector<SceneObject*> fighters;
  void OnPhysicsStep() override {
    for (SceneObject* f : fighters) {
      if (Down(*f)) continue;
      SceneObject* near = Nearest(*f);
      if (!near) continue;
      glm::vec3 d = near->GetTransform().Position() - f->GetTransform().Position();
      d.y = 0;
      auto* body = f->GetComponent<PhysicsBody>();
      glm::vec3 v = glm::length(d) > 1.1f ? glm::normalize(d) * 1.5f : glm::vec3(0.0f);
      // The vertical speed is passed through unchanged, so walking does not cancel gravity.
      body->SetVelocity({v.x, body->Velocity().y, v.z});
      f->GetTransform().SetRotation(LookRotation(d));
    }
  }
  void OnFrame() override {
    double t = GetTime().GameTime();
    for (std::size_t i = 0; i < fighters.size(); ++i) {
      SceneObject& f = *fighters[i];
      // Each fighter runs 0.17 s ahead of the one before it. At t = 0 fighter 1 has phase 0.17 /
      // 0.8 = 0.2125, which is below 0.4, so its arm is at -1.9 + 2.2 * 0.2125 / 0.4, about -0.73
      // rad.
      double phase = std::fmod(t + 0.17 * static_cast<double>(i), 0.8) / 0.8;
      bool swinging = phase < 0.4;
      float angle = swinging ? static_cast<float>(-1.9 + 2.2 * phase / 0.4) : -0.3f;
      f.FindDescendant("UpperArm.R")->GetTransform().SetLocalRotation(glm::angleAxis(angle, glm::vec3(1, 0, 0)));
      // The blade can touch things for the first 0.32 s of each 0.8 s cycle, and not at all once
      // its bearer is down.
      f.FindDescendant("Sword")->GetComponent<Collider>()->SetEnabled(swinging && !Down(f));
    }
  }
  static bool Down(SceneObject& f) { return f.GetComponent<RagdollRig>()->Mode() != RagdollMode::Animated; }
  SceneObject* Nearest(SceneObject& f) {
    SceneObject* best = nullptr;
    float bestD = 1e9f;
    for (SceneObject* o : fighters) {
      if (o == &f || Down(*o)) continue;
      float d = glm::length(o->GetTransform().Position() - f.GetTransform().Position());
      // The strict comparison keeps the earlier fighter on a tie, so the choice depends on list
      // order alone. With nobody else standing the result stays null and the caller skips that
      // fighter.
      if (d < bestD) bestD = d, best = o;
    }
    return best;
  }
};

struct FightRecord {
  std::vector<std::uint32_t> digest;  // every object's pose, bit for bit, at each checkpoint
  int downs = 0;
  int contacts = 0;
  int bloodSeen = 0;
};

FightRecord Fight(double seconds) {
  EngineConfig cfg;
  cfg.logToStderr = false;
  cfg.seed = 7;
  Engine engine(cfg);
  engine.Scenes().Register("Fight", [](Scene& s) {
    TestArenaOptions o;
    o.fighters = 6;
    o.spacing = 2.2f;
    auto roots = TestArena::Build(s, o);
    auto& brawl = s.CreateObject("Brawl").AddComponent<Brawl>();
    brawl.fighters = roots;
    for (SceneObject* r : roots) r->FindDescendant("Sword")->AddComponent<Blade>();
  });
  engine.Scenes().LoadNow("Fight");
  FightRecord run;
  Scene& scene = *engine.CurrentScene();
  // Adding 0.5 rounds to the nearest frame, so 10 s gives 600 frames and, at one checkpoint per
  // 120, five checkpoints.
  int frames = static_cast<int>(seconds * 60 + 0.5);
  for (int i = 1; i <= frames; ++i) {
    engine.RunFrame(1.0 / 60);
    // The peak is kept because blood is destroyed after a second and may be gone by the end.
    run.bloodSeen = std::max(run.bloodSeen, static_cast<int>(scene.FindAll<BloodDecals>().size()));
    if (i % 120 != 0) continue;
    for (SceneObject* o : scene.AllObjects(true)) {
      glm::vec3 p = o->GetTransform().Position();
      glm::quat r = o->GetTransform().Rotation();
      // Comparing bit patterns tells 0.0 from -0.0 and lets a NaN match itself, which float
      // equality would not.
      for (float f : {p.x, p.y, p.z, r.x, r.y, r.z, r.w}) run.digest.push_back(std::bit_cast<std::uint32_t>(f));
    }
  }
  for (auto* r : scene.FindAll<RagdollHitReceiver>()) run.downs += r->Down() ? 1 : 0;
  for (auto* b : scene.FindAll<Blade>()) run.contacts += b->contacts;
  return run;
}

TEST(Determinism, TenSecondsOfAFightComeOutBitForBitTheSameTwice) {
  FightRecord a = Fight(10.0);
  FightRecord b = Fight(10.0);
  // It was a fight: swords landed, blood flew, and someone went down.
  EXPECT_GT(a.contacts, 5);
  EXPECT_GT(a.bloodSeen, 0);
  EXPECT_GE(a.downs, 1);
  // Equal sizes must be settled first, since the loop indexes both lists by the length of the
  // first.
  ASSERT_EQ(a.digest.size(), b.digest.size());
  for (std::size_t i = 0; i < a.digest.size(); ++i)
    ASSERT_EQ(a.digest[i], b.digest[i]) << "first difference at value " << i;
  EXPECT_EQ(a.downs, b.downs);
  EXPECT_EQ(a.contacts, b.contacts);
}

}  // namespace
}  // namespace rb::test
