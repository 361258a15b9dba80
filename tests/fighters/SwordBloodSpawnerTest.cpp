/*
 * Checks what a weapon's contact does to fighters, scenery, blood, sounds, the trace and the
 * match's damage total. The first fixture builds a small scene and hands contacts straight to the
 * weapon, so a test chooses exactly what is touched, at which points and in what order. The second
 * lets the physics world report the contacts and only opens and closes the attack window. In both,
 * the `build` callback fills the scene during Load, so the fixture's raw pointers mean nothing
 * before Start and are replaced each time it runs.
 */
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "FighterFixture.h"
#include "engine/physics/Contact.h"
#include "match/GameManager.h"
#include "platform/RagdollHitReceiver.h"

namespace rb::test {
namespace {

// The wall's ground layer is outside this mask, which is what makes it scenery to the weapon. The
// ragdoll layer is outside it too, so the guard test has to add that bit itself.
constexpr std::uint32_t kBodies = Layers::Bit(Layers::kPlayer) | Layers::Bit(Layers::kAi);

struct HitResolution : FighterFixture {
  RagdollRigidbodyController* player = nullptr;
  RagdollEnemyAI* enemy = nullptr;
  RagdollEnemyAI* other = nullptr;
  SwordBloodSpawner* sword = nullptr;  // the player's
  SwordBloodSpawner* axe = nullptr;    // the enemy's
  SceneObject* wall = nullptr;
  SceneObject* limb = nullptr;       // a ragdoll limb of the enemy, with a body of its own
  SceneObject* bystander = nullptr;  // a second player-health object, not the wielder
  GameManager* manager = nullptr;
  // The build callback reads this, so a test must change it before calling Start.
  bool withManager = true;

  void Start() {
    // The callback captures the fixture and runs inside Load. A test that calls Start once per
    // case therefore gets fresh fighters at full health and must fetch its weapon again
    // afterwards.
    build = [this](Scene& s) {
      player = &Player(s, {0, 0, 0});
      sword = &Weapon(player->Object(), "Sword", kBodies, true);
      enemy = &Enemy(s, "Enemy", {0, 0, 5});
      axe = &Weapon(enemy->Object(), "Axe", kBodies, false);
      other = &Enemy(s, "Other", {5, 0, 5});
      wall = &s.CreateObject("Wall");
      wall->SetLayer(Layers::kGround);
      wall->GetTransform().SetPosition({-5, 1, 0});
      wall->AddComponent<Collider>().SetBox({1, 2, 10});
      limb = &s.CreateObject("Forearm", &enemy->Object());
      limb->SetLayer(Layers::kAi);
      // With a body of its own the limb, not the enemy's root, is the touched body in the contact.
      // Kinematic keeps it where it was put while frames run.
      limb->AddComponent<PhysicsBody>(2.0f).SetKinematic(true);
      limb->AddComponent<Collider>().SetCapsule(0.05f, 0.3f);
      bystander = &s.CreateObject("Bystander");
      bystander->SetLayer(Layers::kPlayer);
      // It has a health but no fighter controller, so it can show what the sword does to a player
      // health that is not its wielder's.
      bystander->AddComponent<PlayerHP>();
      bystander->AddComponent<Collider>().SetBox({1, 1, 1});
      if (withManager) {
        auto& gm = s.CreateObject("GameManager").AddComponent<GameManager>();
        gm.SetEnabled(false);  // only its damage total takes part here
        manager = &gm;
        // As if it had placed them: it hears their healths.
        for (SceneObject* fighter : {&player->Object(), &enemy->Object(), &other->Object(), bystander})
          gm.Watch(*fighter);
      }
    };
    Load();
    // The weapon looks up its wielder in its first frame, so contacts may only be handed to it
    // after one has run.
    Frame();
  }

  // What the physics world hands the weapon when its collider begins touching `hit`'s collider.
  static void Touch(SwordBloodSpawner& weapon, SceneObject& hit, std::vector<glm::vec3> points = {{0, 1, 2}}) {
    Contact c;
    c.collider = weapon.Object().GetComponent<Collider>();
    c.body = c.collider->AttachedBody();
    c.other = hit.GetComponent<Collider>();
    // Taken from the touched object itself, so touching a limb reports the limb's body rather than
    // that of the fighter above it.
    c.otherBody = hit.GetComponent<PhysicsBody>();
    // Each point shares one normal, down negative z; the blood test reads its expected facing from
    // it.
    for (const glm::vec3& p : points) c.points.push_back({p, {0, 0, -1}, -0.01f});
    weapon.OnContactBegin(c);
  }
  float Hp(RagdollEnemyAI* e) const { return e->Object().GetComponent<AiHP>()->hP; }
  float PlayerHp() const { return player->Object().GetComponent<PlayerHP>()->hP; }
  int Thuds(const std::string& weapon) { return Sounds(weapon, "thud"); }
  int Flesh(const std::string& weapon) { return Sounds(weapon, "flesh"); }
};

TEST_F(HitResolution, FirstFrameFindsTheWielderAndSetsTheEmittersRangeOnlyThen) {
  Start();
  EXPECT_EQ(sword->owner.Get(), &player->Object());
  auto* emitter = sword->audioSource.Get();
  // The sword hangs under the player and had no owner set, so the same lookup that found the
  // wielder also set this range to 5 and 30.
  EXPECT_EQ(emitter->MinDistance(), 5.0f);
  EXPECT_EQ(emitter->MaxDistance(), 30.0f);

  // A configured owner leaves the template's emitter as it is.
  build = [this](Scene& s) {
    player = &Player(s);
    auto& root = s.CreateObject("Rack");
    sword = &Weapon(root, "Sword", kBodies, true);
    sword->owner = &player->Object();
    // Neither 1.5 nor the 500 read below equals the 5 and 30 that a lookup would write, so an
    // unwanted overwrite would show in both ends of the range.
    sword->audioSource->SetMinDistance(1.5f);
  };
  Load();
  Frame();
  EXPECT_EQ(sword->owner.Get(), &player->Object());
  EXPECT_EQ(sword->audioSource->MinDistance(), 1.5f);
  EXPECT_EQ(sword->audioSource->MaxDistance(), 500.0f);
}

TEST_F(HitResolution, WhatAContactDoesDependsOnTheWeaponAndWhatItTouched) {
  struct Case {
    const char* what;
    bool playersWeapon;
    std::uint32_t mask;
    std::function<SceneObject&(HitResolution&)> hit;
    // Expected counts for one contact with three points: a thud comes once per contact, flesh
    // sounds and blood once per point.
    int thuds, flesh, blood;
    // Damage lands once per contact whatever the number of points: the sword on the enemy makes
    // three splashes but takes 10, from 100 to 90.
    float enemyHp, otherHp, playerHp;
    // Only the sword on an enemy's health raises it; the axe takes 10 from another enemy and the
    // total stays 0.
    int damageTotal;
  };
  const Case cases[] = {
      {"sword on a wall", true, kBodies, [](HitResolution& t) -> SceneObject& { return *t.wall; }, 1, 0, 0, 100, 100,
       100, 0},
      {"sword on the enemy", true, kBodies, [](HitResolution& t) -> SceneObject& { return t.enemy->Object(); }, 0, 3, 3,
       90, 100, 100, 10},
      {"sword on its wielder", true, kBodies, [](HitResolution& t) -> SceneObject& { return t.player->Object(); }, 0, 0,
       0, 100, 100, 100, 0},
      // The scenery test comes before the self test.
      {"sword on its wielder off the mask", true, Layers::Bit(Layers::kAi),
       [](HitResolution& t) -> SceneObject& { return t.player->Object(); }, 1, 0, 0, 100, 100, 100, 0},
      {"sword on another player health", true, kBodies, [](HitResolution& t) -> SceneObject& { return *t.bystander; },
       0, 3, 3, 100, 100, 100, 0},
      {"sword on a limb", true, kBodies, [](HitResolution& t) -> SceneObject& { return *t.limb; }, 0, 3, 3, 100, 100,
       100, 0},
      {"axe on the player", false, kBodies, [](HitResolution& t) -> SceneObject& { return t.player->Object(); }, 0, 3,
       3, 100, 100, 90, 0},
      {"axe on another enemy", false, kBodies, [](HitResolution& t) -> SceneObject& { return t.other->Object(); }, 0, 3,
       3, 100, 90, 100, 0},
      {"axe on an enemy off the mask", false, Layers::Bit(Layers::kPlayer),
       [](HitResolution& t) -> SceneObject& { return t.other->Object(); }, 1, 0, 0, 100, 100, 100, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Start();
    SwordBloodSpawner& weapon = k.playersWeapon ? *sword : *axe;
    // The mask is replaced after the scene is built, so the same fighter can be a body in one case
    // and scenery in the next.
    weapon.aiLayer = k.mask;
    const std::string path = weapon.Object().Path();
    // The log is emptied after Start, so the count at the end of the case sees only what this one
    // contact wrote.
    log.Clear();
    const int thuds = Thuds(path), flesh = Flesh(path);  // the trace runs on across the cases
    Touch(weapon, k.hit(*this), {{0, 1, 1}, {0, 1.2f, 1}, {0, 1.4f, 1}});
    EXPECT_EQ(Thuds(path) - thuds, k.thuds);
    EXPECT_EQ(Flesh(path) - flesh, k.flesh);
    EXPECT_EQ(CountNamed("Blood"), k.blood);
    EXPECT_FLOAT_EQ(Hp(enemy), k.enemyHp);
    EXPECT_FLOAT_EQ(Hp(other), k.otherHp);
    EXPECT_FLOAT_EQ(PlayerHp(), k.playerHp);
    EXPECT_EQ(manager->playerDamage, k.damageTotal);
    // The sword writes one such line for a contact that meets a body, even a limb or bystander
    // where no enemy loses health. Scenery, the wielder and the axe write none.
    EXPECT_EQ(log.Count("Player"), k.playersWeapon && k.flesh > 0 ? 1 : 0);
  }
}

TEST_F(HitResolution, BloodSitsAtEachPointLooksAlongItsNormalAndIsGoneAfterOneSecond) {
  Start();
  Touch(*sword, enemy->Object(), {{0.5f, 1, 4.6f}, {-0.5f, 1.5f, 4.7f}});
  std::vector<SceneObject*> blood;
  for (auto* o : S().AllObjects(true))
    if (o->Name() == "Blood") blood.push_back(o);
  ASSERT_EQ(blood.size(), 2u);
  EXPECT_EQ(blood[0]->GetTransform().Position(), glm::vec3(0.5f, 1, 4.6f));
  EXPECT_EQ(blood[1]->GetTransform().Position(), glm::vec3(-0.5f, 1.5f, 4.7f));
  const glm::vec3 f = blood[0]->GetTransform().Forward();
  EXPECT_NEAR(f.z, -1.0f, 1e-5f);
  // One second is sixty frames, so the blood has to be there after 58 and gone after 62. The two
  // frames on either side absorb rounding in the summed time.
  Frames(58);
  EXPECT_EQ(CountNamed("Blood"), 2);
  Frames(4);
  EXPECT_EQ(CountNamed("Blood"), 0);
}

TEST_F(HitResolution, FractionalDamageLandsWholeButTheTotalDropsTheFraction) {
  Start();
  // Health takes the full 7.5, from 100 to 92.5, while the total counts whole points and gains 7.
  sword->damage = 7.5f;
  Touch(*sword, enemy->Object());
  EXPECT_FLOAT_EQ(Hp(enemy), 92.5f);
  EXPECT_EQ(manager->playerDamage, 7);
}

TEST_F(HitResolution, WithoutAMatchManagerTheDamageStillLands) {
  withManager = false;
  Start();
  Touch(*sword, enemy->Object());
  EXPECT_FLOAT_EQ(Hp(enemy), 90.0f);
}

TEST_F(HitResolution, ThePlayersWeaponAlsoHitsTheRagdollsOwnReceiver) {
  Start();
  auto& receiver = enemy->Object().AddComponent<RagdollHitReceiver>();
  // At 10 a blow, two hits make 20 and leave it standing while the third makes 30 and passes 25.
  // The ordinary health loses the same 30 alongside it.
  receiver.hitPoints = 25;
  Touch(*sword, enemy->Object());
  Touch(*sword, enemy->Object());
  Touch(*sword, enemy->Object());
  EXPECT_TRUE(receiver.Down());
  EXPECT_FLOAT_EQ(Hp(enemy), 70.0f);
  // An enemy's weapon leaves it alone.
  auto& fresh = other->Object().AddComponent<RagdollHitReceiver>();
  // A single 10-point blow would bring this one down, so one touch of the axe is enough to show
  // that it is not counted.
  fresh.hitPoints = 5;
  Touch(*axe, other->Object());
  EXPECT_FALSE(fresh.Down());
}

TEST_F(HitResolution, HitsOnABodyKeepAddingToTheDamageTotal) {
  Start();
  // Three blows take the health from 100 to 40, then to 0, where it stays, while the total goes on
  // to 3 times 60.
  sword->damage = 60;
  Touch(*sword, enemy->Object());
  Touch(*sword, enemy->Object());
  EXPECT_FLOAT_EQ(Hp(enemy), 0.0f);
  Touch(*sword, enemy->Object());
  EXPECT_EQ(manager->playerDamage, 180);  // every hit on an enemy's health counts, dead or not
  EXPECT_EQ(log.Count("Player"), 3);
}

TEST_F(HitResolution, WithinOneSwingABodyIsHurtOnceHoweverOftenTheBladeTouchesIt) {
  Start();
  Collider& blade = *sword->Object().GetComponent<Collider>();
  // The once-per-body rule holds only inside a swing, which needs the blade's collider on as well
  // as the call to NewSwing.
  blade.SetEnabled(true);
  sword->NewSwing();  // the window opens
  // The limb is touched first on purpose: it must not use up the enemy's one hit of this swing, or
  // the body touch that follows would leave the health at 100.
  Touch(*sword, *limb);
  Touch(*sword, enemy->Object());
  Touch(*sword, enemy->Object());
  Touch(*sword, other->Object());
  EXPECT_FLOAT_EQ(Hp(enemy), 90.0f) << "a limb hurts nothing, the body once";
  EXPECT_FLOAT_EQ(Hp(other), 90.0f) << "each fighter it meets once";
  sword->NewSwing();  // a swing opened again before the last was seen shut
  Touch(*sword, enemy->Object());
  EXPECT_FLOAT_EQ(Hp(enemy), 80.0f);
  // The window seen shut ends the swing: contacts outside any swing count each.
  blade.SetEnabled(false);
  // The weapon notices the closed window only when a frame runs. Without this frame the last swing
  // would still be open and the next two touches would take nothing, instead of 80 falling to 60.
  Frame();
  Touch(*sword, enemy->Object());
  Touch(*sword, enemy->Object());
  EXPECT_FLOAT_EQ(Hp(enemy), 60.0f);
}

// A guard's arms catch the blade: the blow lands blocked on the body behind them, once a swing; an arm
// out of guard stops it and hurts nothing.
TEST_F(HitResolution, AGuardingFightersArmCatchesTheBladeAsItsGuard) {
  Start();
  // It hangs under the player, which is how a blow on the arm can be carried to the health of the
  // body behind it.
  SceneObject& arm = S().CreateObject("Forearm.L", &player->Object());
  arm.SetLayer(Layers::kRagdoll);
  arm.AddComponent<PhysicsBody>(1.0f).SetKinematic(true);
  arm.AddComponent<Collider>().SetCapsule(0.05f, 0.3f);
  // Without this bit the arm would be scenery and give a thud instead of flesh.
  axe->aiLayer |= Layers::Bit(Layers::kRagdoll);
  Frame();
  const std::string path = axe->Object().Path();
  Touch(*axe, arm);
  EXPECT_EQ(Flesh(path), 1) << "it met a body, not scenery";
  EXPECT_FLOAT_EQ(PlayerHp(), 100.0f) << "out of guard, an arm takes nothing";
  // Blocking is set only now, so the first touch showed an unguarded arm and the next shows a
  // guarding one: half of 10 is taken, 100 to 95.
  player->isBlocking = true;
  axe->Object().GetComponent<Collider>()->SetEnabled(true);
  axe->NewSwing();
  Touch(*axe, arm);
  EXPECT_FLOAT_EQ(PlayerHp(), 95.0f) << "on the guard: half";
  // The blow on the arm already counted as this swing's hit on the player, so reaching the body
  // itself adds nothing.
  Touch(*axe, player->Object());
  EXPECT_FLOAT_EQ(PlayerHp(), 95.0f) << "once a swing";
  int blocked = 0;
  // Only the guarded blow may appear as blocked; the other two touches must not add such a record.
  for (const nlohmann::json& r : engine.GetTrace().Records())
    if (r["type"] == "hit" && r["target"] == player->Object().Path()) blocked += r["blocked"] == true ? 1 : 0;
  EXPECT_EQ(blocked, 1);
}

TEST_F(HitResolution, EveryLandedBlowWritesOneHitRecordAndRaisesDamagedOnce) {
  Start();
  engine.GetTrace().KeepInMemory(true);
  std::vector<float> heard;
  // The listener sits on the first enemy's health alone, so the axe's blow on the player does not
  // reach it and one entry is expected.
  enemy->Object().GetComponent<AiHP>()->Damaged().AddListener([&](const DamageReport& r) { heard.push_back(r.taken); });
  int deaths = 0;
  enemy->Object().GetComponent<AiHP>()->Died().AddListener([&](SceneObject&) { ++deaths; });
  Touch(*sword, enemy->Object(), {{0, 1, 2}, {0, 1.1f, 2}});  // two points, one blow
  Touch(*sword, *wall);                                       // scenery lands nothing
  Touch(*axe, player->Object());
  player->Object().GetComponent<PlayerHP>()->TakeDamage(5);  // the console's path: no blow, no record
  std::vector<nlohmann::json> hits;
  for (const nlohmann::json& r : engine.GetTrace().Records())
    if (r["type"] == "hit") hits.push_back(r);
  // Of the four events above only the sword on the enemy and the axe on the player are landed
  // blows, and the records keep that order.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]["attacker"], player->Object().Path());
  EXPECT_EQ(hits[0]["target"], enemy->Object().Path());
  EXPECT_EQ(hits[0]["weapon"], "Sword");
  EXPECT_EQ(hits[0]["damage"], 10.0f);
  EXPECT_EQ(hits[0]["blocked"], false);
  EXPECT_GT(hits[0]["impulse"].get<float>(), 10.0f) << "a push in newton-seconds";
  EXPECT_EQ(hits[1]["attacker"], enemy->Object().Path());
  EXPECT_EQ(hits[1]["weapon"], "Axe");
  EXPECT_EQ(heard, std::vector<float>{10.0f});
  EXPECT_EQ(deaths, 0);
  // The enemy has 90 left, so the first of these two blows kills and the second strikes a body
  // that is already dead.
  sword->damage = 500;
  Touch(*sword, enemy->Object());
  Touch(*sword, enemy->Object());
  EXPECT_EQ(deaths, 1) << "Died once, however often the body is struck";
}

// --- In the physics world ---------------------------------------------------------------------------

struct HitsInTheWorld : FighterFixture {
  RagdollRigidbodyController* player = nullptr;
  AiHP* enemy = nullptr;
  AttackEvent* events = nullptr;
  // Tests do not switch this directly; the attack events open and close it, as they would during
  // an animation.
  Collider* blade = nullptr;

  void Start() {
    build = [this](Scene& s) {
      player = &Player(s, {0, 0, 0});
      auto& sword = Weapon(player->Object(), "Sword", Layers::Bit(Layers::kAi), true, {0, 1, 0.8f});
      blade = sword.Object().GetComponent<Collider>();
      events = &Events(player->Object(), {&sword});
      enemy = Enemy(s, "Enemy", {0, 0, 1.3f}).Object().GetComponent<AiHP>();  // inside the blade's reach
    };
    Load();
    // The player is held in place so that the overlap cannot push him and his sword away, while
    // the enemy stays a simulated body.
    player->Object().GetComponent<PhysicsBody>()->SetKinematic(true);
    enemy->Object().GetComponent<PhysicsBody>()->SetKinematic(false);
    Frame();
  }
};

TEST_F(HitsInTheWorld, AWindowHurtsOncePerTouchAndAClosedOneNotAtAll) {
  Start();
  Frames(10);
  EXPECT_FLOAT_EQ(enemy->hP, 100.0f);  // overlapping, but the blade is off
  events->Attack();
  Frames(30);  // staying in contact is one hit
  EXPECT_FLOAT_EQ(enemy->hP, 90.0f);
  // Closing the window also has to end the touch. If it were still held as ongoing, the next
  // window would see nothing begin and the health would stay at 90.
  events->StopAttack();
  Frames(10);
  EXPECT_FLOAT_EQ(enemy->hP, 90.0f);
  events->Attack();  // touching again is a new hit
  Frames(10);
  EXPECT_FLOAT_EQ(enemy->hP, 80.0f);
}

}  // namespace
}  // namespace rb::test
