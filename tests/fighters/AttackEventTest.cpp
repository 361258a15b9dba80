/*
 * Checks when a fighter's blades are live: AttackEvent turns the blade colliders on and off, plays
 * steps and swings, and is shut for good by a death. Each fixture's Start stores the scene's
 * content in `build`, loads the arena, runs one frame and fills the fixture's pointers, so a test
 * calls Start before it uses them. The first group calls the events by hand or lets a swing
 * animation fire them; the second kills the fighter and watches its blades.
 */
#include <gtest/gtest.h>

#include <set>

#include "FighterFixture.h"

namespace rb::test {
namespace {

struct AttackWindow : FighterFixture {
  AttackEvent* events = nullptr;
  std::vector<Collider*> blades;
  AudioEmitter* steps = nullptr;
  AudioEmitter* swings = nullptr;

  // A fighter with two blades on one AttackEvent, and its step and swing emitters.
  void Start(std::shared_ptr<const AnimatorController> controller = ParameterController()) {
    build = [this, controller](Scene& s) {
      auto& root = FighterRoot(s, "Fighter", "Untagged", Layers::kAi, {0, 0, 0}, controller);
      // A mask of 0 names no layer to hurt: these blades are only switched, not tested for damage.
      auto* a = &Weapon(root, "Blade A", 0, false);
      auto* b = &Weapon(root, "Blade B", 0, false, {0.3f, 1, 0.6f});
      events = &Events(root, {a, b});
      steps = &s.CreateObject("Feet", &root).AddComponent<AudioEmitter>();
      swings = &s.CreateObject("Swing", &root).AddComponent<AudioEmitter>();
      events->audioSource = steps;
      events->footstepSounds = {Clip("step-1"), Clip("step-2")};
      events->swordAudioSource = swings;
      events->swingSounds = {Clip("swish-1"), Clip("swish-2"), Clip("swish-3")};
      blades = {a->Object().GetComponent<Collider>(), b->Object().GetComponent<Collider>()};
    };
    Load();
    Frame();
  }
  bool On(int i) const { return blades[static_cast<std::size_t>(i)]->Enabled(); }
};

TEST_F(AttackWindow, AttackSwitchesEveryBladeOnAndPlaysTheSwingStopAttackSwitchesThemOff) {
  Start();
  ASSERT_FALSE(On(0) || On(1));  // the template's state until the first event
  // This clip is not in swingSounds, so hearing it shows that Attack plays what the emitter holds
  // and draws nothing new.
  swings->SetClip(Clip("configured"));
  events->Attack();
  EXPECT_TRUE(On(0) && On(1));
  EXPECT_EQ(Sounds("Fighter/Swing", "configured"), 1);
  events->StopAttack();
  EXPECT_FALSE(On(0) || On(1));
  events->StopAttack();  // closing a closed window changes nothing
  EXPECT_FALSE(On(0) || On(1));
}

TEST_F(AttackWindow, StepsAndSwingsDrawTheirClipsAtRandomAndKeepTheLastSwingForTheAttack) {
  Start();
  std::set<std::string> stepClips, swingClips;
  // With even draws, 60 rounds miss one of the three swing clips about 3 * (2/3)^60 of the time,
  // under one in ten billion, so the full sets can be expected.
  for (int i = 0; i < 60; ++i) {
    events->PlayFootstepSound();
    stepClips.insert(steps->Clip()->Name());
    events->PlaySwordSound();
    swingClips.insert(swings->Clip()->Name());
  }
  EXPECT_EQ(stepClips, (std::set<std::string>{"step-1", "step-2"}));
  EXPECT_EQ(swingClips, (std::set<std::string>{"swish-1", "swish-2", "swish-3"}));
  EXPECT_EQ(Sounds("Fighter/Feet"), 60);
  EXPECT_EQ(Sounds("Fighter/Swing"), 60);
  const std::string last = swings->Clip()->Name();
  const int before = Sounds("Fighter/Swing", last);
  events->Attack();  // swings with the clip last drawn
  EXPECT_EQ(Sounds("Fighter/Swing", last), before + 1);
}

TEST_F(AttackWindow, AnEmptyClipListIsReportedNotPlayed) {
  Start();
  events->footstepSounds.clear();
  events->PlayFootstepSound();
  EXPECT_TRUE(log.Contains("[AttackEvent] Fighter: список footstepSounds пуст"));
  EXPECT_EQ(Sounds("Fighter/Feet"), 0);
}

TEST_F(AttackWindow, TheSwingAnimationOpensAndClosesTheWindowThroughItsEvents) {
  Start(SwingController());
  Animator& a = *events->Object().GetComponent<Animator>();
  a.SetTrigger("AttackSword");
  std::vector<double> opened;
  double closedAt = -1;
  bool was = false;
  const double start = Now();
  // One second covers the 0.6 s strike and the return to Idle, so a second opening would be caught
  // too.
  while (Now() < start + 1.0) {
    Frame();
    if (On(0) && !was) opened.push_back(Now() - start);
    if (!On(0) && was) closedAt = Now() - start;
    EXPECT_EQ(On(0), On(1));
    was = On(0);
  }
  ASSERT_EQ(opened.size(), 1u);
  // The window moves in whole frames: opening is accepted from 0.1 s to two frames later, about
  // 0.133 s, and closing from 0.4 s to about 0.433 s. The 1e-6 takes up rounding.
  EXPECT_NEAR(opened[0], 0.1 + kFrame, kFrame + 1e-6);
  EXPECT_NEAR(closedAt, 0.4 + kFrame, kFrame + 1e-6);
  EXPECT_GE(Sounds("Fighter/Swing"), 1);  // PlaySwordSound, then the Attack's own play
}

// --- A death closes the window ----------------------------------------------------------------------

struct DeathInTheWindow : FighterFixture {
  Collider* blade = nullptr;
  AttackEvent* events = nullptr;

  // `Killer` holds the window open; `Victim` is what it would keep hurting.
  template <typename MakeFighter>
  void Start(MakeFighter make) {
    build = [this, make](Scene& s) {
      SceneObject& root = make(s);
      auto& weapon = Weapon(root, "Blade", Layers::Bit(Layers::kPlayer) | Layers::Bit(Layers::kAi), false);
      blade = weapon.Object().GetComponent<Collider>();
      events = &Events(root, {&weapon});
    };
    Load();
    Frame();
  }
};

TEST_F(DeathInTheWindow, AnEnemysDeathSwitchesItsBladesOffForGood) {
  Start([](Scene& s) -> SceneObject& { return Enemy(s, "Enemy", {0, 0, 0}).Object(); });
  events->Attack();
  ASSERT_TRUE(blade->Enabled());
  auto* health = events->Object().GetComponent<AiHP>();
  health->TakeDamage(500);
  // Read with no frame in between: the blade must be off by the time TakeDamage returns.
  EXPECT_FALSE(blade->Enabled());
  EXPECT_TRUE(events->Disarmed());
  events->Attack();  // an attack animation that still plays after the death
  EXPECT_FALSE(blade->Enabled());
}

TEST_F(DeathInTheWindow, ThePlayersDeathSwitchesItsBladesOffForGood) {
  Start([](Scene& s) -> SceneObject& { return Player(s).Object(); });
  events->Attack();
  ASSERT_TRUE(blade->Enabled());
  events->Object().GetComponent<PlayerHP>()->TakeDamage(500);
  EXPECT_FALSE(blade->Enabled());
  events->Attack();
  EXPECT_FALSE(blade->Enabled());
}

TEST_F(DeathInTheWindow, AWeaponOutsideTheEventListIsSwitchedOffToo) {
  Collider* spare = nullptr;
  Start([&spare](Scene& s) -> SceneObject& {
    auto& root = Enemy(s, "Enemy", {0, 0, 0}).Object();
    auto& hand = s.CreateObject("Hand", &root);
    // The dagger hangs under the hand and is not given to Events, so only its place below the root
    // ties it to the fighter.
    spare = Weapon(hand, "Dagger", Layers::Bit(Layers::kPlayer), false).Object().GetComponent<Collider>();
    spare->SetEnabled(true);  // a template that left it on
    return root;
  });
  events->Object().GetComponent<RagdollEnemyAI>()->Die();
  EXPECT_FALSE(spare->Enabled());
}

TEST_F(DeathInTheWindow, ADeadEnemysOpenWindowDealsNoFurtherHits) {
  // The living enemy is the control: its 90 shows that the blade does reach the victim, so the 100
  // after a death is no accident of placing.
  for (bool dies : {false, true}) {
    SCOPED_TRACE(dies ? "dead" : "alive");
    PlayerHP* victim = nullptr;
    Start([&victim](Scene& s) -> SceneObject& {
      victim = Player(s, {0, 0, 4}).Object().GetComponent<PlayerHP>();
      return Enemy(s, "Enemy", {0, 0, 0}).Object();
    });
    events->Object().GetComponent<PhysicsBody>()->SetKinematic(true);
    events->Attack();
    if (dies) events->Object().GetComponent<AiHP>()->TakeDamage(500);  // dies with its window open
    // The victim steps into the blade.
    victim->Object().GetTransform().SetPosition({0, 0, 1.2f});
    // The blade reaches from z 0.2 to 1.0, and the victim's capsule, radius 0.35 around z 1.2,
    // starts at 0.85, so they overlap. Alive, that costs 10 once, not once a frame.
    Frames(30);
    EXPECT_FLOAT_EQ(victim->hP, dies ? 100.0f : 90.0f);
  }
}

}  // namespace
}  // namespace rb::test
