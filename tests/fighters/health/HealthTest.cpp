/*
 * Checks how the enemies' and the player's health take a hit, show it, react to it and pass a
 * death on. Each test loads a level, runs the countdown and calls TakeDamage itself, then reads
 * the stored value, the bar or text, the controllers, the manager and the trace. The two healths
 * differ at the bottom: an enemy's stops at zero, the player's goes below it and only the display
 * stops. Both run their death steps once, and only while they have a controller.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "LevelFixture.h"
#include "fighters/HealthDisplay.h"

namespace rb::test {
namespace {

struct HealthTest : LevelFixture {
  // Every frame of a match with the fighters placed; the tests deal the hits themselves.
  void Start(std::vector<float> enemyHps, float playerHp = 100.0f) {
    config.skins = {{"knight", PlayerTemplate("Player", playerHp)}};
    // One enemy is placed for each entry, with that entry as its starting health, and a lone
    // enemy's death therefore also ends the match.
    config.lineUps = {LineUp(1, std::move(enemyHps))};
    Load();
    RunCountdown();
  }
  RagdollRigidbodyController* PlayerController() { return S().FindFirst<RagdollRigidbodyController>(); }
  std::vector<RagdollEnemyAI*> EnemyControllers() { return S().FindAll<RagdollEnemyAI>(); }
  // The texts are looked up under the enemy's own bar, because with several enemies the same child
  // name exists once per bar.
  static std::string BarText(AiHP& e) {
    return e.HpBarInstance()->FindChild("HPTextEnemy")->GetComponent<TextLabel>()->Text();
  }
  static float BarFill(AiHP& e) {
    return e.HpBarInstance()->FindChild("HPBarEnemy")->GetComponent<Image>()->FillAmount();
  }
  float PlayerFill() { return Obj("HPBar")->GetComponent<Image>()->FillAmount(); }
  // Counts over all the records kept so far, so a result of 1 also shows that no second death was
  // written earlier or later in the test.
  int Deaths(const std::string& path) {
    int n = 0;
    for (const auto& r : engine.GetTrace().Records())
      if (r["type"] == "death" && r["object"] == path) ++n;
    return n;
  }
};

// --- Enemy health ---------------------------------------------------------------------------------

TEST_F(HealthTest, AnEnemysHealthStopsAtZeroAndItsBarIsScaledToAHundred) {
  struct Case {
    float start, damage, hp;
    const char* text;
    // The fill is health over a fixed 100, not over the starting health, and is held between 0 and
    // 1: 92.5 gives 0.925, while 140 would give 1.4 and shows 1.
    float fill;
    bool dies;
  };
  const Case cases[] = {
      {5, 10, 0, "0", 0.0f, true},
      {150, 10, 140, "140", 1.0f, false},  // 1.4 shows full
      {100, 7.5f, 92.5f, "92.5", 0.925f, false},
      {100, 100, 0, "0", 0.0f, true},
      {100, -10, 110, "110", 1.0f, false},  // a negative damage heals, unchecked
      {100, 0, 100, "100", 1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " hit for " << c.damage);
    Start({c.start});
    AiHP& enemy = *Enemies()[0];
    enemy.TakeDamage(c.damage);
    EXPECT_FLOAT_EQ(enemy.hP, c.hp);
    EXPECT_EQ(BarText(enemy), c.text);
    EXPECT_FLOAT_EQ(BarFill(enemy), c.fill);
    EXPECT_EQ(enemy.DeathHandled(), c.dies);
    // The level has a single enemy, so a death that is reported leaves 0 and one that is not
    // leaves 1.
    EXPECT_EQ(manager->enemiesAlive, c.dies ? 0 : 1);
  }
}

TEST_F(HealthTest, EachEnemyBuildsItsOwnBarUnderTheSharedParentShowingItsStartingHealth) {
  Start({100, 150});
  auto enemies = Enemies();
  // The bars are siblings under one parent, so the child count shows that each enemy built one and
  // only one.
  SceneObject* parent = Obj("EnemyHPPanelSpawn");
  ASSERT_EQ(parent->Children().size(), 2u);
  EXPECT_EQ(enemies[0]->HpBarInstance()->Parent(), parent);
  EXPECT_EQ(enemies[1]->HpBarInstance()->Parent(), parent);
  EXPECT_EQ(enemies[0]->hpBarSpawnPoint.Get(), parent);
  EXPECT_EQ(BarText(*enemies[0]), "100");
  EXPECT_EQ(BarText(*enemies[1]), "150");
  // Only the second health is hit, 150 to 130. If the two shared a bar, the first would no longer
  // read 100.
  enemies[1]->TakeDamage(20);
  EXPECT_EQ(BarText(*enemies[0]), "100");
  EXPECT_EQ(BarText(*enemies[1]), "130");
  EXPECT_EQ(enemies[0]->animator.Get(), enemies[0]->Object().GetComponent<Animator>());
}

// --- Player health --------------------------------------------------------------------------------

TEST_F(HealthTest, ThePlayerHalvesDamageWhileBlockingAndCanGoBelowZero) {
  struct Case {
    float start;
    bool blocking;
    // Blocking halves the damage before it is taken: 7 becomes 3.5 and leaves 96.5, and 20 becomes
    // 10, which brings 10 to exactly 0 and counts as death.
    float damage, hp;
    const char* text;
    bool dies;
  };
  const Case cases[] = {
      {100, false, 10, 90, "90", false},    {100, true, 10, 95, "95", false},
      {10, true, 20, 0, "0", true},         {5, false, 10, -5, "0", true},  // the number stops at 0, the value does not
      {100, true, 7, 96.5f, "96.5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << (c.blocking ? " blocking" : "") << " hit for " << c.damage);
    Start({100}, c.start);
    // The health asks the controller when the hit lands, so the flag has to be set before the
    // damage.
    PlayerController()->isBlocking = c.blocking;
    Player()->TakeDamage(c.damage);
    EXPECT_FLOAT_EQ(Player()->hP, c.hp);
    EXPECT_EQ(Text("HPText"), c.text);
    EXPECT_FLOAT_EQ(PlayerFill(), std::max(c.hp, 0.0f) / 100.0f);  // a negative fraction shows empty
    EXPECT_EQ(Player()->DeathHandled(), c.dies);
    EXPECT_EQ(manager->MatchEnded(), c.dies);
  }
}

TEST(HealthNumber, ShowsNoMinusAndUsesTheLanguagesDecimalSeparator) {
  struct Case {
    float hp;
    const char* separator;
    const char* text;
  };
  // Negative zero is its own case because it compares equal to zero: a plain less-than-zero test
  // would let it through and its sign could be printed.
  const Case cases[] = {{100, ",", "100"}, {92.5f, ",", "92,5"}, {92.5f, ".", "92.5"}, {-5, ".", "0"},
                        {-0.0f, ",", "0"}, {-0.5f, ",", "0"},    {0.25f, ",", "0,25"}};
  for (const Case& c : cases) EXPECT_EQ(health::FormatNumber(c.hp, c.separator), c.text) << c.hp;
}

TEST_F(HealthTest, ThePlayerDisplayKeepsTheScenesOwnContentUntilTheFirstHit) {
  Start({100});
  // A second of frames shows that the health does not write to the display merely by running.
  engine.RunSeconds(1);
  EXPECT_EQ(Text("HPText"), "scene hp");
  EXPECT_FLOAT_EQ(PlayerFill(), 0.75f);
  Player()->TakeDamage(25);
  EXPECT_EQ(Text("HPText"), "75");
  // 75 out of 100 happens to equal the fill the scene started with, so here the text is what
  // proves that the display changed.
  EXPECT_FLOAT_EQ(PlayerFill(), 0.75f);
}

// --- Every hit ------------------------------------------------------------------------------------

TEST_F(HealthTest, EveryHitPlaysARandomHitSoundAndTheHitReaction) {
  Start({100});
  for (Behaviour* h : std::vector<Behaviour*>{Player(), Enemies()[0]}) {
    SCOPED_TRACE(h->Object().Name());
    auto* emitter = h->Object().GetComponent<AudioEmitter>();
    auto* animator = h->Object().GetComponent<Animator>();
    std::set<std::string> clips;
    int before = Sounds(h->Object().Path());
    // With two clips picked evenly, twenty hits would miss one of them about once in 524,288 runs,
    // so the test can ask for both.
    for (int i = 0; i < 20; ++i) {
      // The trigger stays set once fired, so it is cleared before each hit; otherwise the first
      // hit would satisfy the check for the rest.
      animator->ResetTrigger("Hit");
      if (auto* p = dynamic_cast<PlayerHP*>(h)) p->TakeDamage(0);  // zero damage still reacts
      if (auto* e = dynamic_cast<AiHP*>(h)) e->TakeDamage(0);
      ASSERT_NE(emitter->Clip(), nullptr);
      clips.insert(emitter->Clip()->Name());
      EXPECT_TRUE(animator->IsTriggerSet("Hit"));
    }
    EXPECT_EQ(Sounds(h->Object().Path()) - before, 20);
    EXPECT_EQ(clips, (std::set<std::string>{"hit-a", "hit-b"}));
  }
}

TEST_F(HealthTest, AHealthWithoutSoundsOrEmitterStillTakesItsDamage) {
  Start({100});
  AiHP& enemy = *Enemies()[0];
  // Two gaps are tried in turn: an emitter with no clips to choose from, then clips with no
  // emitter to play them. Each hit still takes its 10, leaving 80.
  enemy.hitSounds.clear();
  enemy.TakeDamage(10);
  enemy.audioSource = nullptr;
  enemy.hitSounds = TestClips();
  enemy.TakeDamage(10);
  EXPECT_FLOAT_EQ(enemy.hP, 80);
}

// --- Death ----------------------------------------------------------------------------------------

TEST_F(HealthTest, ADeathKillsTheFighterReportsItAndClearsEveryEnemysTargetOnIt) {
  Start({100, 100, 100});
  auto enemies = Enemies();
  auto ais = EnemyControllers();
  SceneObject& victim = enemies[0]->Object();
  // The three targets tell the rule apart: one on the victim must be cleared, while two on the
  // player must survive the victim's death and go only when the player dies. No frame runs in
  // between, so no controller can pick a new target by itself.
  ais[1]->currentTarget = &victim;
  ais[2]->currentTarget = &Player()->Object();
  ais[0]->currentTarget = &Player()->Object();  // the victim's own controller is asked too
  enemies[0]->TakeDamage(100);
  EXPECT_FALSE(ais[0]->Enabled());  // its Die disables it
  EXPECT_EQ(manager->enemiesAlive, 2);
  EXPECT_EQ(ais[1]->currentTarget.Get(), nullptr);
  EXPECT_EQ(ais[2]->currentTarget.Get(), &Player()->Object());
  EXPECT_EQ(ais[0]->currentTarget.Get(), &Player()->Object());

  Player()->TakeDamage(100);
  EXPECT_FALSE(PlayerController()->Enabled());  // its Die disables it
  ASSERT_EQ(Deaths("Player"), 1);
  // The death must be the newest record, and it carries the fighter's tag as well as its path.
  EXPECT_EQ(engine.GetTrace().Records().back()["tag"], "Player");
  for (auto* ai : ais) EXPECT_NE(ai->currentTarget.Get(), &Player()->Object());
  EXPECT_TRUE(manager->MatchEnded());
}

// A dead body can still be struck: it shows the blow, but dies, reports and clears only once.
TEST_F(HealthTest, AHitOnADeadFighterRepeatsNoneOfTheDeathSteps) {
  Start({100, 100});
  auto enemies = Enemies();
  auto ais = EnemyControllers();
  enemies[0]->TakeDamage(100);
  ASSERT_EQ(manager->enemiesAlive, 1);
  ASSERT_FALSE(ais[0]->Enabled());                // its Die disables it
  ais[0]->SetEnabled(true);                       // so a second Die would show
  ais[1]->currentTarget = &enemies[0]->Object();  // a later random pick drew the body
  // A text that no health would write, so the 0 read later can only come from the second blow
  // refreshing the bar.
  enemies[0]->HpBarInstance()->FindChild("HPTextEnemy")->GetComponent<TextLabel>()->SetText("stale");
  enemies[0]->TakeDamage(30);
  EXPECT_FLOAT_EQ(enemies[0]->hP, 0);
  EXPECT_EQ(BarText(*enemies[0]), "0");  // the display still follows the blow
  EXPECT_TRUE(ais[0]->Enabled());
  EXPECT_EQ(manager->enemiesAlive, 1);  // not counted twice, so no early win
  EXPECT_FALSE(manager->MatchEnded());
  EXPECT_EQ(ais[1]->currentTarget.Get(), &enemies[0]->Object());  // left to its own next frame

  Player()->TakeDamage(100);
  PlayerController()->SetEnabled(true);
  ais[1]->currentTarget = &Player()->Object();
  Player()->TakeDamage(10);
  // The player's value is not held at zero, so the second blow takes it from 0 to -10 while the
  // text keeps showing 0.
  EXPECT_FLOAT_EQ(Player()->hP, -10);
  EXPECT_EQ(Text("HPText"), "0");
  EXPECT_TRUE(PlayerController()->Enabled());  // Die did not run again
  EXPECT_EQ(ais[1]->currentTarget.Get(), &Player()->Object());
  EXPECT_EQ(Deaths("Enemy0"), 1);
  EXPECT_EQ(Deaths("Player"), 1);
}

TEST_F(HealthTest, WithoutAControllerTheHealthFallsButNobodyDies) {
  Start({100, 100});
  AiHP& enemy = *Enemies()[0];
  // Dying goes through the controller. Without one the health still falls, but nothing is marked
  // as handled and the manager keeps counting the enemy.
  enemy.ragdollController = nullptr;
  enemy.TakeDamage(500);
  EXPECT_FLOAT_EQ(enemy.hP, 0);
  EXPECT_FALSE(enemy.DeathHandled());
  EXPECT_EQ(manager->enemiesAlive, 2);
  Player()->ragdollController = nullptr;
  Player()->TakeDamage(500);
  EXPECT_FALSE(manager->MatchEnded());
}

TEST_F(HealthTest, WithoutAMatchManagerTheDeathIsNotReportedButStillHappens) {
  Start({100, 100});
  auto ais = EnemyControllers();
  ais[1]->currentTarget = &Enemies()[0]->Object();
  S().Destroy(*Obj("GameManager"));
  // A frame runs after the removal so that the manager is gone by the time the enemy dies.
  engine.RunFrame(kFrame);
  Enemies()[0]->TakeDamage(100);
  EXPECT_FALSE(ais[0]->Enabled());  // its Die disables it
  // The targets are cleared without the manager's help, so its absence must not leave a fighter
  // aiming at a body.
  EXPECT_EQ(ais[1]->currentTarget.Get(), nullptr);
}

TEST_F(HealthTest, DescribeReportsHealthPoints) {
  // The two healths start at different values, so a report that mixed them up would fail.
  Start({80}, 60);
  nlohmann::json enemy, player;
  Enemies()[0]->Describe(enemy);
  Player()->Describe(player);
  EXPECT_FLOAT_EQ(enemy["hP"].get<float>(), 80);
  EXPECT_FLOAT_EQ(player["hP"].get<float>(), 60);
}

}  // namespace
}  // namespace rb::test
