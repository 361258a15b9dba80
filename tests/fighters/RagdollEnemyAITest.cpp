/*
 * Runs an enemy fighter frame by frame in a small scene and checks the target it picks, how it
 * chases, when it attacks and what its death does, by reading its fields, its animator and its
 * body. A test normally calls Start, which builds and loads the scene and runs one frame, and then
 * Go, which begins the match; the ones that skip Go look at the time before it or call a method
 * directly. The scene is built by a callback that also fills the fixture's pointers, so these are
 * usable only once Start has returned. Many tests make bodies kinematic, so that distances change
 * only when the test changes them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "FighterFixture.h"
#include "platform/RagdollRig.h"

namespace rb::test {
namespace {

// The pointers are not owned: they refer to components in the scene that was loaded last. Tests
// that call Start in a loop get a new enemy each time and must fetch everything again through the
// fixture. The player and the others are set only by the test's own callback, so they stay null or
// empty where a test adds none.
struct EnemyAI : FighterFixture {
  RagdollEnemyAI* ai = nullptr;
  std::vector<RagdollEnemyAI*> others;
  RagdollRigidbodyController* player = nullptr;
  VelocityProbe* probe = nullptr;  // the velocity the enemy set in the last step

  // An enemy at the origin; the player and other enemies where the test puts them.
  void Start(std::function<void(Scene&)> more, std::function<void(RagdollEnemyAI&)> configure = {}) {
    // Both callbacks are captured by value because build is kept in the fixture and must not refer
    // to the parameters of Start.
    build = [this, more, configure](Scene& s) {
      ai = &Enemy(s, "Enemy", {0, 0, 0});
      // Set before configure runs, so a test can take the sword away again, as the unarmed case
      // does.
      ai->isSword = true;
      if (configure) configure(*ai);
      probe = &ai->Object().AddComponent<VelocityProbe>();
      if (more) more(s);
    };
    Load();
    Frame();  // first frames: parts taken, bars built
  }
  // Starts the match by setting the flag on the enemies now in the scene, so it has to come after
  // Start; an enemy added later would keep waiting.
  void Go() {
    for (auto* e : S().FindAll<RagdollEnemyAI>()) e->gameStarted = true;
  }
  Animator& Anim() { return *ai->Object().GetComponent<Animator>(); }
  PhysicsBody& Body() { return *ai->Object().GetComponent<PhysicsBody>(); }
  SceneObject* Target() { return ai->currentTarget.Get(); }
};

TEST_F(EnemyAI, FirstFrameTakesItsPartsAndWaitsForTheMatch) {
  Start([this](Scene& s) { player = &Player(s, {0, 0, 10}); });
  EXPECT_EQ(ai->rb.Get(), &Body());
  EXPECT_EQ(ai->animator.Get(), &Anim());
  EXPECT_EQ(ai->walkingHash, Animator::Hash("isWalking"));
  EXPECT_EQ(Body().FreezeRotation(), glm::bvec3(true));
  // Without Go, half a second passes with a living player in the scene, and still no target may be
  // picked.
  Frames(30);
  EXPECT_EQ(Target(), nullptr);
  EXPECT_FALSE(ai->isWalking);
}

TEST_F(EnemyAI, DescribeReportsItsFields) {
  Start([this](Scene& s) { player = &Player(s, {0, 0, 10}); });
  Go();
  Frame();
  nlohmann::json j;
  ai->Describe(j);
  EXPECT_EQ(j["currentTarget"], "Player");
  EXPECT_EQ(j["gameStarted"], true);
  EXPECT_EQ(j["isWalking"], true);
  // The numbers expected here, 1.5, 2.0 and 30.0, are exact in binary floating point, so comparing
  // them with equality is sound even when the field is a float.
  EXPECT_EQ(j["attackCooldown"], 1.5);
  EXPECT_EQ(j["attackDistance"], 2.0);
  EXPECT_EQ(j["Sleep"], true);
  EXPECT_EQ(j["maxChaseTime"], 30.0);
  EXPECT_EQ(j["isSword"], true);
  // A reference is reported as the name of the object it belongs to, and an unset one as null.
  EXPECT_EQ(j["rb"], "Enemy");
  EXPECT_TRUE(j["ragdollRig"].is_null());
}

TEST_F(EnemyAI, StopsAndAttacksAtAttackDistanceOnTheGroundWhateverTheHeight) {
  struct Case {
    glm::vec3 target;
    bool attacks;
  };
  // The limit is inclusive and ignores y: the second target lies at sqrt(1.2² + 1.6²) = 2 on the
  // ground and is attacked although it is 5 up, while 2.05 is just too far.
  const Case cases[] = {
      {{0, 0, 2.0f}, true},
      {{1.2f, 5.0f, 1.6f}, true},  // exactly 2 on the ground, far above
      {{0, -3, 1.0f}, true},
      {{0, 0, 2.05f}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.target.x << "," << k.target.y << "," << k.target.z);
    Start([this, k](Scene& s) {
      player = &Player(s, k.target);
      player->Object().GetComponent<PhysicsBody>()->SetKinematic(true);  // holds still, up in the air too
    });
    // Keeps the enemy at the origin, so the frame judges exactly the distance in the table; one
    // step of walking could bring 2.05 nearer to the limit.
    ai->rb->SetKinematic(true);
    Go();
    Frame();
    EXPECT_EQ(Target(), &player->Object());
    EXPECT_EQ(ai->isWalking, !k.attacks);
    EXPECT_EQ(Fired(Anim(), "AttackSword"), k.attacks);
    EXPECT_EQ(Anim().GetBool("isWalking"), !k.attacks);
    if (k.attacks) {
      EXPECT_EQ(ai->moveDirection, glm::vec3(0.0f));
    } else {
      // The direction is a unit vector: 1 along z, not the distance of 2.05.
      EXPECT_NEAR(ai->moveDirection.z, 1.0f, 1e-6f);
    }
  }
}

TEST_F(EnemyAI, ChasesStraightAtItsTargetAtWalkSpeedAndTurnsTowardIt) {
  // The target is 10 away in the direction (0.6, 0.8), so at a walk speed of 2 the velocity should
  // be (1.2, 1.6).
  Start([this](Scene& s) { player = &Player(s, {6, 0, 8}); });
  player->Object().GetComponent<PhysicsBody>()->SetKinematic(true);
  Go();
  Frames(20);
  const glm::vec3 v = probe->velocity;
  EXPECT_NEAR(v.x, 2.0f * 0.6f, 0.01f);  // a little of the way turned aside by the first steps' pick
  EXPECT_NEAR(v.z, 2.0f * 0.8f, 0.01f);
  // From 10 away to the reach of 2 there are 8 units to walk, about 4 s or 240 frames at speed 2;
  // 400 more frames leave ample time to arrive and finish turning.
  Frames(400);  // there, and in reach it stands
  const glm::vec3 at = ai->GetTransform().Position();
  EXPECT_LE(std::hypot(6.0f - at.x, 8.0f - at.z), 2.0f + 0.1f);
  EXPECT_FALSE(ai->isWalking);
  const glm::vec3 f = ai->GetTransform().Forward();
  EXPECT_NEAR(f.x, 0.6f, 0.02f);
  EXPECT_NEAR(f.z, 0.8f, 0.02f);
}

// With the player in reach from the start, the first attack comes in the first frame and the next
// ones 1.5 s apart, at about 0, 1.5, 3, 4.5, 6 and 7.5 s. The seventh would fall one frame after
// the 9 s window, which gives 6.
TEST_F(EnemyAI, AttacksAtMostOncePerCooldownAndWithoutWeaponsNeverSwings) {
  for (bool armed : {true, false}) {
    SCOPED_TRACE(armed ? "sword" : "no weapon");
    Start([this](Scene& s) { player = &Player(s, {0, 0, 1.5f}); }, [armed](RagdollEnemyAI& e) { e.isSword = armed; });
    Go();
    int attacks = 0;
    std::vector<double> times;
    const double start = Now();
    while (Now() < start + 9.0) {
      Frame();
      if (Fired(Anim(), "AttackSword")) times.push_back(Now());
      for (const char* t : {"AttackHand", "AttackPitchforks", "AttackAxe"}) EXPECT_FALSE(Fired(Anim(), t));
    }
    attacks = static_cast<int>(times.size());
    if (armed) {
      EXPECT_EQ(attacks, 6);
      // An attack can start only on a frame, so the gap may exceed the cooldown by up to one
      // frame.
      for (std::size_t i = 1; i < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], 1.5, kFrame + 1e-6);
    } else {
      EXPECT_EQ(attacks, 0);
      EXPECT_GT(ai->nextAttackTime, start + 7.5);  // the cooldown is spent all the same
    }
  }
}

// A cooldown of 0 makes the enemy attack in each frame, which gives 2000 draws. The hand and
// pitchfork flags are independent: with both set, both triggers fire in the same frame, each with
// a variant of its own.
TEST_F(EnemyAI, EachWeaponFlagFiresItsRowAndTheVariantsAreEvenlyDrawn) {
  Start(
      [this](Scene& s) {
        player = &Player(s, {0, 0, 1.0f});
      },
      [](RagdollEnemyAI& e) {
        e.isSword = false;
        e.isHand = true;
        e.isPitchforks = true;
        e.attackCooldown = 0;
      });
  Go();
  std::map<int, int> hand, forks;
  const int attacks = 2000;
  for (int i = 0; i < attacks; ++i) {
    Frame();
    ASSERT_TRUE(Fired(Anim(), "AttackHand"));
    ASSERT_TRUE(Fired(Anim(), "AttackPitchforks"));
    ASSERT_FALSE(Fired(Anim(), "AttackSword"));
    ++hand[static_cast<int>(Anim().GetFloat("Hand"))];
    ++forks[static_cast<int>(Anim().GetFloat("Pitchforks"))];
  }
  for (const auto* seen : {&hand, &forks}) {
    // Four different values, all within 0 to 3, mean that each variant came up. Each is expected
    // 500 times, give or take 75, nearly four standard deviations of a fair draw.
    ASSERT_EQ(seen->size(), 4u);
    for (const auto& [value, n] : *seen) {
      EXPECT_GE(value, 0);
      EXPECT_LE(value, 3);
      EXPECT_NEAR(n, attacks / 4, attacks / 4 * 0.15);
    }
  }
}

TEST_F(EnemyAI, PicksEveryLivingFighterWithEqualChanceButNeverItself) {
  Start([this](Scene& s) {
    player = &Player(s, {0, 0, 20});
    others = {&Enemy(s, "Other A", {20, 0, 0}), &Enemy(s, "Other B", {-20, 0, 0})};
  });
  for (auto* e : S().FindAll<RagdollEnemyAI>()) e->rb->SetKinematic(true);
  Go();
  std::map<std::string, int> picks;
  const int draws = 3000;
  for (int i = 0; i < draws; ++i) {
    // Clearing the target forces a new draw in the next frame; otherwise the first living pick
    // would be kept.
    ai->currentTarget = nullptr;
    Frame();
    ASSERT_NE(Target(), nullptr);
    ++picks[Target()->Name()];
  }
  EXPECT_EQ(picks.count("Enemy"), 0u);
  ASSERT_EQ(picks.size(), 3u);
  // Three candidates share 3000 draws, so each should get 1000, within 100.
  for (const auto& [name, n] : picks) EXPECT_NEAR(n, draws / 3, draws / 3 * 0.1) << name;
}

TEST_F(EnemyAI, ADeadPickIsDroppedAtTheNextFrameUntilALivingOneIsDrawn) {
  Start([this](Scene& s) {
    player = &Player(s, {0, 0, 20});
    others = {&Enemy(s, "Body", {20, 0, 0}, 0.0f)};
    s.CreateObject("Sign").SetTag("Ai");  // tagged, but without a health it is never alive
  });
  for (auto* e : S().FindAll<RagdollEnemyAI>()) e->rb->SetKinematic(true);
  Go();
  SceneObject* body = &others[0]->Object();
  SceneObject* sign = S().Find("Sign");
  std::map<std::string, int> next;
  // Each pass puts a dead target in place, the enemy without health or the sign in turn. One frame
  // must both drop it and draw again, since Target() is dereferenced right after it.
  for (int i = 0; i < 900; ++i) {
    ai->currentTarget = i % 2 ? body : sign;
    Frame();
    ++next[Target()->Name()];  // drawn again among all three, the dead included
  }
  ASSERT_EQ(next.size(), 3u);
  for (const auto& [name, n] : next) EXPECT_NEAR(n, 300, 60) << name;

  ai->currentTarget = body;
  // A dead pick is replaced frame by frame, with one chance in three of hitting the player, so
  // missing it 200 times in a row is practically impossible.
  for (int i = 0; i < 200 && Target() != &player->Object(); ++i) Frame();
  ASSERT_EQ(Target(), &player->Object());
  Frames(60);  // a living target is kept
  EXPECT_EQ(Target(), &player->Object());
}

TEST_F(EnemyAI, ChoosesAgainAfterThirtySecondsOfChasingInVain) {
  Start([this](Scene& s) { player = &Player(s, {0, 0, 50}); });
  ai->rb->SetKinematic(true);  // it cannot get any closer
  Go();
  Frame();
  ASSERT_EQ(Target(), &player->Object());
  float last = ai->targetChaseTimer;
  int restarts = 0;
  // 61 s of frames cover the limits at 30 s and 60 s but not the one at 90 s, hence two restarts.
  for (int i = 0; i < 60 * 61; ++i) {
    Frame();
    // The timer only grows during a chase that fails, so a smaller value than in the frame before
    // marks a new choice.
    if (ai->targetChaseTimer < last) {
      ++restarts;
      EXPECT_NEAR(last, 30.0f - kFrame, kFrame);  // the frame that reaches 30 draws again
      EXPECT_EQ(ai->targetChaseTimer, 0.0f);
      EXPECT_EQ(Target(), &player->Object());  // the only candidate
      // The new choice takes effect in the same frame, so the enemy does not stand still for a
      // frame in between.
      EXPECT_TRUE(ai->isWalking);
    }
    last = ai->targetChaseTimer;
  }
  EXPECT_EQ(restarts, 2);
}

TEST_F(EnemyAI, TheChaseTimeStartsOverWheneverTheTargetIsInReach) {
  Start([this](Scene& s) { player = &Player(s, {0, 0, 1.5f}); });
  ai->rb->SetKinematic(true);
  auto& target = player->Object();
  target.GetComponent<PhysicsBody>()->SetKinematic(true);
  Go();
  target.GetTransform().SetPosition({0, 0, 5});
  Frames(60);
  // 60 frames out of reach count as 1 s. One frame in reach clears that, so the 30 frames after it
  // give 0.5 and not 1.5.
  EXPECT_NEAR(ai->targetChaseTimer, 1.0f, 0.02f);
  target.GetTransform().SetPosition({0, 0, 1.5f});
  Frame();
  EXPECT_EQ(ai->targetChaseTimer, 0.0f);
  target.GetTransform().SetPosition({0, 0, 5});
  Frames(30);
  EXPECT_NEAR(ai->targetChaseTimer, 0.5f, 0.02f);
}

// An empty callback adds nobody, so the enemy is the only fighter; it must not fall back on itself
// as a target.
TEST_F(EnemyAI, AloneItHasNoTargetAndDoesNothing) {
  Start({});
  Go();
  Frames(30);
  EXPECT_EQ(Target(), nullptr);
  EXPECT_FALSE(ai->isWalking);
  EXPECT_FALSE(Anim().GetBool("isWalking"));
}

TEST_F(EnemyAI, AfterTheMatchAChaserDriftsOnWithoutTurning) {
  Start([this](Scene& s) { player = &Player(s, {0, 0, 30}); });
  Go();
  Frames(30);
  ASSERT_TRUE(ai->isWalking);
  ai->gameStarted = false;
  player->Object().GetTransform().SetPosition({30, 0, 0});  // wherever the target goes now
  const glm::quat facing = ai->GetTransform().Rotation();
  Frames(60);
  // The velocity still points along +Z, where the player stood during the match. If the enemy
  // still followed its target, the move to +X would show up in velocity.x and in the rotation.
  EXPECT_NEAR(probe->velocity.z, 2.0f, 1e-4f);
  EXPECT_NEAR(probe->velocity.x, 0.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(facing, ai->GetTransform().Rotation()), 1.0f, 1e-5f);
}

TEST_F(EnemyAI, ATargetThatDiesIsDroppedByEveryEnemyThatChasedIt) {
  Start([this](Scene& s) {
    player = &Player(s, {0, 0, 20});
    others = {&Enemy(s, "Other A", {20, 0, 0}), &Enemy(s, "Other B", {-20, 0, 0})};
  });
  // The targets are set by hand and no frame runs before the checks, so no new draw can blur what
  // ClearTargetIfMatch did.
  ai->currentTarget = &others[0]->Object();
  others[1]->currentTarget = &others[0]->Object();
  others[0]->currentTarget = &player->Object();
  for (auto* e : S().FindAll<RagdollEnemyAI>()) e->ClearTargetIfMatch(&others[0]->Object());
  EXPECT_EQ(Target(), nullptr);
  EXPECT_EQ(others[1]->currentTarget.Get(), nullptr);
  EXPECT_EQ(others[0]->currentTarget.Get(), &player->Object());
  ai->ClearTargetIfMatch(nullptr);  // no target, nothing to match
  EXPECT_EQ(Target(), nullptr);
}

// --- Death -----------------------------------------------------------------------------------------

TEST_F(EnemyAI, DeathDropsTheRigInItsConfiguredModeAndStopsTheEnemy) {
  for (bool sleep : {true, false}) {
    SCOPED_TRACE(sleep ? "sleep" : "falling");
    Start(
        [this](Scene& s) {
          player = &Player(s, {0, 0, 10});
        },
        [sleep](RagdollEnemyAI& e) {
          e.Sleep = sleep;
          // Added while the scene is built, so the rig is there when the enemy takes its parts in
          // the first frame.
          e.Object().AddComponent<RagdollRig>();
        });
    Go();
    Frames(5);
    auto* rig = ai->Object().GetComponent<RagdollRig>();
    ASSERT_EQ(ai->ragdollRig.Get(), rig);
    ai->Die();
    // Die works at once: the mode, the animator, the kinematic body and the disabled enemy are
    // checked before another frame runs.
    EXPECT_EQ(rig->Mode(), sleep ? RagdollMode::Sleep : RagdollMode::Falling);
    EXPECT_TRUE(Anim().GetBool("Action"));
    EXPECT_TRUE(Anim().IsTriggerSet("Death"));
    EXPECT_EQ(Anim().CurrentState(), "Fall");
    EXPECT_TRUE(Body().IsKinematic());
    EXPECT_FALSE(ai->Enabled());
    const glm::vec3 at = ai->GetTransform().Position();
    // After these 60 frames, 1 s, the animator must still run; the 100 below bring it to about 2.7
    // s, past the 2.5 s limit.
    Frames(60);
    EXPECT_NEAR(glm::distance(at, ai->GetTransform().Position()), 0.0f, 1e-4f);
    EXPECT_TRUE(Anim().Enabled());
    Frames(100);  // 2.5 s after the death the rig stops the animator it drives
    EXPECT_FALSE(Anim().Enabled());
  }
}

// Die depends on the rig: without one it neither disables the enemy nor makes its body kinematic,
// and the chase goes on.
TEST_F(EnemyAI, WithoutARigDeathLeavesTheEnemyFighting) {
  Start([this](Scene& s) { player = &Player(s, {0, 0, 10}); });
  Go();
  ai->Die();
  EXPECT_TRUE(ai->Enabled());
  EXPECT_FALSE(Body().IsKinematic());
  Frames(5);
  EXPECT_TRUE(ai->isWalking);
}

}  // namespace
}  // namespace rb::test
