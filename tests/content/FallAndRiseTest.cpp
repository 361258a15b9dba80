// Heavy blows that floor a fighter, and the fighter getting up again; what a corpse does with its
// weapon. Real fighters in the first arena.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ContentWorld.h"
#include "content/FighterFactory.h"
#include "content/FighterMeshes.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Trace.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/MeshRenderer.h"
#include "fighters/AttackEvent.h"
#include "fighters/HitReaction.h"
#include "fighters/LandingSound.h"
#include "fighters/RagdollEnemyAI.h"
#include "fighters/RagdollRigidbodyController.h"
#include "fighters/SwordBloodSpawner.h"
#include "platform/RagdollRig.h"

namespace rb::test {
namespace {

class FallAndRise : public ContentWorld {
 protected:
  void SetUp() override {
    ContentWorld::SetUp();
    if (HasFatalFailure()) return;
    Load("Game");
    StartMatch();
    std::vector<SceneObject*> all = Enemies();
    ASSERT_FALSE(all.empty());
    enemy = all.front();
    KeepOnlyEnemy(*enemy);
    // Far enough from the player that it is still chasing when it stands again.
    const glm::vec3 p = Player()->GetTransform().Position();
    enemy->GetComponent<PhysicsBody>()->Teleport(p + glm::vec3(0, 0, 12), enemy->GetTransform().Rotation());
    Run(0.5);
  }

  static RagdollRig& Rig(SceneObject& f) { return *f.GetComponent<RagdollRig>(); }
  // The pelvis' height over the fighter's feet.
  static float PelvisHeight(SceneObject& f) {
    return Rig(f).Limb(Bone::Pelvis)->Position().y - f.GetTransform().Position().y;
  }
  Blow Heavy(SceneObject& target, float push = 80.0f) {
    Blow b;
    b.attacker = Player();
    b.weapon = "Axe";
    b.damage = 5.0f;
    b.point = Rig(target).Limb(Bone::Chest)->Position();
    b.impulse = glm::vec3(0, 0, -push);
    b.knockDown = true;
    return b;
  }
  std::vector<nlohmann::json> Records(const char* type) {
    std::vector<nlohmann::json> out;
    for (const nlohmann::json& r : engine.GetTrace().Records())
      if (r["type"] == type) out.push_back(r);
    return out;
  }

  SceneObject* enemy = nullptr;
};

TEST_F(FallAndRise, AHeavyBlowFloorsAnEnemyThatLiesStillThenGetsUpAndChasesAgain) {
  const float standing = PelvisHeight(*enemy);
  ASSERT_GT(standing, 0.6f);
  auto& ai = *enemy->GetComponent<RagdollEnemyAI>();
  ASSERT_TRUE(ai.isWalking) << "chasing before the blow";
  const double struck = engine.GetTime().GameTime();
  enemy->GetComponent<AiHP>()->TakeBlow(Heavy(*enemy));
  EXPECT_TRUE(Rig(*enemy).IsKnockedDown());

  // Down: the body falls and lies; it does not walk, and a swing's window opens on nobody.
  const glm::vec3 at = enemy->GetTransform().Position();
  float lowest = standing;
  bool walked = false;
  while (engine.GetTime().GameTime() - struck < HitReaction::kDownSeconds) {
    engine.RunFrame(kFrame);
    lowest = std::min(lowest, PelvisHeight(*enemy));
    walked = walked || ai.isWalking;
  }
  EXPECT_LT(lowest, 0.4f) << "the body came down";
  EXPECT_FALSE(walked);
  enemy->GetComponent<AttackEvent>()->Attack();
  for (const Ref<Collider>& c : enemy->GetComponent<AttackEvent>()->swordCollider) EXPECT_FALSE(c->Enabled());
  // The capsule went along with the body, not back to where the fighter stood.
  const glm::vec3 pelvis = Rig(*enemy).Limb(Bone::Pelvis)->Position();
  const glm::vec3 root = enemy->GetTransform().Position();
  EXPECT_LT(glm::length(glm::vec2(pelvis.x - root.x, pelvis.z - root.z)), 0.3f);
  EXPECT_GT(glm::length(root - at), 0.05f);

  // Up again: the pelvis back at its height, the chase on.
  Run(HitReaction::kRiseSeconds + 0.5);
  EXPECT_FALSE(Rig(*enemy).IsKnockedDown());
  EXPECT_NEAR(PelvisHeight(*enemy), standing, 0.1f);
  EXPECT_TRUE(ai.isWalking);
  EXPECT_EQ(Rig(*enemy).Mode(), RagdollMode::Animated);

  const auto downs = Records("knockdown");
  const auto ups = Records("getup");
  ASSERT_EQ(downs.size(), 1u);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(downs[0]["target"], enemy->Path());
  EXPECT_EQ(downs[0]["attacker"], Player()->Path());
  EXPECT_EQ(downs[0]["weapon"], "Axe");
  EXPECT_EQ(ups[0]["target"], enemy->Path());
  EXPECT_NEAR(ups[0]["down"].get<double>(), HitReaction::kDownSeconds, 0.05);
}

TEST_F(FallAndRise, OnlyAHardUnblockedHeavyBlowOnAStandingFighterFloorsIt) {
  struct Case {
    const char* what;
    bool knockDown;
    float push;
    float damage;
    bool floors;
  };
  const Case cases[] = {
      {"a sword's blow", false, 80.0f, 5.0f, false},
      {"a heavy blow at a crawl", true, 30.0f, 5.0f, false},
      {"a killing blow (the body goes limp instead)", true, 80.0f, 1e4f, false},
      {"a hard heavy blow", true, 80.0f, 5.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Load("Game");
    StartMatch();
    SceneObject* e = Enemies().front();
    Blow b = Heavy(*e, c.push);
    b.knockDown = c.knockDown;
    b.damage = c.damage;
    e->GetComponent<AiHP>()->TakeBlow(b);
    EXPECT_EQ(Rig(*e).IsKnockedDown(), c.floors);
    EXPECT_EQ(e->GetComponent<HitReaction>()->KnockDowns(), c.floors ? 1 : 0);
  }
  // Struck again while down, or just after getting up, it is not floored again.
  SceneObject* e = Enemies().front();
  auto& reaction = *e->GetComponent<HitReaction>();
  Run(0.5);
  e->GetComponent<AiHP>()->TakeBlow(Heavy(*e));
  Run(HitReaction::kDownSeconds + HitReaction::kRiseSeconds);
  ASSERT_FALSE(Rig(*e).IsKnockedDown());
  e->GetComponent<AiHP>()->TakeBlow(Heavy(*e));
  EXPECT_EQ(reaction.KnockDowns(), 1);
  Run(HitReaction::kKnockDownGrace + 0.1);
  e->GetComponent<AiHP>()->TakeBlow(Heavy(*e));
  EXPECT_EQ(reaction.KnockDowns(), 2);
}

TEST_F(FallAndRise, AFlooredPlayerNeitherWalksNorAttacksAndABlockedBlowDoesNotFloorIt) {
  SceneObject& player = *Player();
  auto& controller = *player.GetComponent<RagdollRigidbodyController>();
  controller.isBlocking = true;
  player.GetComponent<PlayerHP>()->TakeBlow(Heavy(player));
  EXPECT_FALSE(Rig(player).IsKnockedDown()) << "the guard took it";
  controller.isBlocking = false;
  Run(0.5);
  player.GetComponent<PlayerHP>()->TakeBlow(Heavy(player));
  ASSERT_TRUE(Rig(player).IsKnockedDown());
  ScriptedInput hand(In());
  hand.SetStick(0, {0, 1});
  const float cooldownBefore = controller.nextAttackTime;
  bool walked = false;
  for (int i = 0; i < 50; ++i) {
    if (i % 10 == 0) hand.ClickButton(0);
    engine.RunFrame(kFrame);
    walked = walked || controller.isWalking;
  }
  EXPECT_FALSE(walked);
  EXPECT_EQ(controller.nextAttackTime, cooldownBefore) << "no attack started while down";
  Run(HitReaction::kDownSeconds + HitReaction::kRiseSeconds);
  EXPECT_FALSE(Rig(player).IsKnockedDown());
  engine.RunFrame(kFrame);
  EXPECT_TRUE(controller.isWalking) << "the stick walks it again once it stands";
  hand.SetStick(0, {0, 0});
}

TEST_F(FallAndRise, ALandedBlowHoldsBothFightersAnimationsButTheWieldersOnlyNowAndThen) {
  Animator& struck = *enemy->GetComponent<Animator>();
  Animator& wielder = *Player()->GetComponent<Animator>();
  Blow b = Heavy(*enemy);
  b.knockDown = false;
  enemy->GetComponent<AiHP>()->TakeBlow(b);
  EXPECT_DOUBLE_EQ(struck.Held(), HitReaction::kHitStopSeconds);
  EXPECT_DOUBLE_EQ(wielder.Held(), HitReaction::kHitStopSeconds);
  // A blade resting in the body touches it again at once: the wielder's swing is not held again,
  // so it always comes to its end.
  Run(0.1);
  enemy->GetComponent<AiHP>()->TakeBlow(b);
  EXPECT_DOUBLE_EQ(struck.Held(), HitReaction::kHitStopSeconds);
  EXPECT_DOUBLE_EQ(wielder.Held(), 0.0);
  Run(HitReaction::kSwingHoldSpacing);
  enemy->GetComponent<AiHP>()->TakeBlow(b);
  EXPECT_DOUBLE_EQ(wielder.Held(), HitReaction::kHitStopSeconds);
}

TEST_F(FallAndRise, ABlockedBlowClangsOffTheGuardAndThrowsTheAttackersArmBack) {
  SceneObject& player = *Player();
  auto& attacker = *enemy->GetComponent<HitReaction>();
  auto blowFromEnemy = [&] {
    Blow b = Heavy(player);
    b.attacker = enemy;
    b.weapon = "Sword";
    b.knockDown = false;
    b.impulse = glm::vec3(0, 0, 40);
    return b;
  };
  auto clangs = [&] {
    std::vector<std::string> out;
    for (const nlohmann::json& r : Records("sound")) {
      const std::string clip = r["clip"];
      if (clip.rfind("block_", 0) == 0 || clip.rfind("parry_", 0) == 0) out.push_back(clip.substr(0, 6));
    }
    return out;
  };
  // Unguarded: no clang, no recoil.
  player.GetComponent<PlayerHP>()->TakeBlow(blowFromEnemy());
  EXPECT_TRUE(clangs().empty());
  EXPECT_EQ(attacker.Recoils(), 0);

  ScriptedInput hand(In());
  hand.PressButton(1);
  engine.RunFrame(kFrame);
  ASSERT_TRUE(player.GetComponent<RagdollRigidbodyController>()->IsBlocking());
  // The guard just raised: a parry.
  for (const Ref<Collider>& c : enemy->GetComponent<AttackEvent>()->swordCollider) c->SetEnabled(true);
  const glm::vec3 handBefore = Rig(*enemy).Limb(Bone::HandR)->Velocity();
  player.GetComponent<PlayerHP>()->TakeBlow(blowFromEnemy());
  EXPECT_EQ(attacker.Recoils(), 1);
  for (const Ref<Collider>& c : enemy->GetComponent<AttackEvent>()->swordCollider)
    EXPECT_FALSE(c->Enabled()) << "the swing that met the guard stops hurting";
  EXPECT_LT(Rig(*enemy).Limb(Bone::HandR)->Velocity().z, handBefore.z - 1.0f) << "thrown back against the blow";
  // Held a while: a plain block.
  Run(0.5);
  player.GetComponent<PlayerHP>()->TakeBlow(blowFromEnemy());
  EXPECT_EQ(clangs(), (std::vector<std::string>{"parry_", "block_"}));
  EXPECT_EQ(attacker.Recoils(), 2);
  hand.ReleaseButton(1);
}

// --- Corpses ---------------------------------------------------------------------------------------

class Corpses : public ContentWorld {};

TEST_F(Corpses, TheDeadHandLetsGoOfItsWeaponWhichFallsAndLiesHarmlessOnTheGround) {
  Prefs().SetString("selected_weapon", "sword", false);
  Prefs().SetString("purchased_weapons", "hands,sword", false);
  Load("Game");
  StartMatch();
  SceneObject& player = *Player();
  SceneObject* sword = player.FindDescendant(fighter::kSwordObject);
  ASSERT_NE(sword, nullptr);
  ASSERT_TRUE(sword->ActiveInHierarchy());
  SceneObject* fist = player.FindDescendant(fighter::kFistObject);
  Collider* blade = sword->GetComponent<Collider>();
  player.GetComponent<PlayerHP>()->TakeDamage(1e4f);

  auto* spawner = sword->GetComponent<SwordBloodSpawner>();
  EXPECT_TRUE(spawner->Dropped());
  SceneObject* loose = spawner->LooseWeapon();
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->Parent(), nullptr) << "out of the hand";
  EXPECT_NE(std::find(S().Roots().begin(), S().Roots().end(), loose), S().Roots().end()) << "drawn with the scene";
  EXPECT_NE(loose->GetComponent<MeshRenderer>(), nullptr);
  ASSERT_NE(loose->GetComponent<PhysicsBody>(), nullptr);
  EXPECT_FALSE(sword->ActiveInHierarchy()) << "the hand's weapon hides";
  EXPECT_FALSE(blade->Enabled()) << "its hit collider stays off";
  EXPECT_FALSE(fist->GetComponent<SwordBloodSpawner>()->Dropped()) << "a hidden weapon stays where it is";
  const float held = loose->GetTransform().Position().y;
  Run(0.25);
  EXPECT_LT(loose->GetTransform().Position().y, held - 0.2f) << "it falls at once";
  Run(2.75);
  const glm::vec3 at = loose->GetTransform().Position();
  EXPECT_LT(at.y, 0.3f) << "it lies on the ground";
  EXPECT_LT(glm::length(loose->GetComponent<PhysicsBody>()->Velocity()), 0.2f) << "and lies still";
  const glm::vec3 hand = player.FindDescendant("Hand.R")->GetTransform().Position();
  EXPECT_GT(glm::length(at - hand), 0.1f) << "apart from the hand";
  EXPECT_LT(glm::length(at - hand), 1.5f) << "not flung away";
  // It knocked as it landed, and lies silent.
  const auto* landing = loose->GetComponent<LandingSound>();
  ASSERT_NE(landing, nullptr);
  EXPECT_GE(landing->Knocks(), 1);
  const int knocks = landing->Knocks();
  Run(0.5);
  EXPECT_EQ(landing->Knocks(), knocks);

  // An enemy walking into it is not hurt.
  SceneObject* enemy = Enemies().front();
  const float hp = enemy->GetComponent<AiHP>()->hP;
  enemy->GetComponent<PhysicsBody>()->Teleport(at, enemy->GetTransform().Rotation());
  Run(0.5);
  EXPECT_EQ(enemy->GetComponent<AiHP>()->hP, hp);
}

// An enemy set to die falling (weak muscles toward the "Fall" pose, kept after the animator stops) ends
// as low as one that dies limp in sleep mode: the muscles shape the body as it lies, they do not hold it
// up in a crouch.
TEST_F(Corpses, AFallingDeathLiesAsLowAsALimpOne) {
  float lying[2] = {0.0f, 0.0f};  // sleep mode, falling mode: the highest of pelvis, chest and head
  for (int falls = 0; falls < 2; ++falls) {
    SCOPED_TRACE(falls ? "falling" : "sleep");
    Load("Game");
    StartMatch();
    SceneObject& enemy = *Enemies().front();
    const glm::vec3 p = Player()->GetTransform().Position();
    enemy.GetComponent<PhysicsBody>()->Teleport(p + glm::vec3(6, 0, 6), enemy.GetTransform().Rotation());
    auto& ai = *enemy.GetComponent<RagdollEnemyAI>();
    ai.SetEnabled(false);
    ai.Sleep = falls == 0;
    Run(0.3);
    enemy.GetComponent<AiHP>()->TakeDamage(1e4f);
    RagdollRig& rig = *enemy.GetComponent<RagdollRig>();
    EXPECT_EQ(rig.Mode(), falls ? RagdollMode::Falling : RagdollMode::Sleep) << "it dies in the mode it was set to";
    Run(rig.disableAnimatorDelay + 2.0);
    float top = -1e9f;
    for (Bone b : {Bone::Pelvis, Bone::Chest, Bone::Head}) top = std::max(top, rig.Limb(b)->Position().y);
    lying[falls] = top - enemy.GetTransform().Position().y;
  }
  EXPECT_LT(lying[1], lying[0] + 0.1f) << "as low as a body that died limp, not holding a crouch";
}

// A body lying asleep with its animator stopped keeps its bones exactly as they were shown (the crowd's
// dead skip that work); a blow that wakes it has the bones follow the limbs again.
TEST_F(Corpses, ARestingBodyKeepsItsPoseUntilSomethingMovesIt) {
  Load("Game");
  StartMatch();
  SceneObject& enemy = *Enemies().front();
  const glm::vec3 p = Player()->GetTransform().Position();
  enemy.GetComponent<PhysicsBody>()->Teleport(p + glm::vec3(6, 0, 6), enemy.GetTransform().Rotation());
  enemy.GetComponent<RagdollEnemyAI>()->SetEnabled(false);
  Run(0.3);
  enemy.GetComponent<AiHP>()->TakeDamage(1e4f);
  RagdollRig& rig = *enemy.GetComponent<RagdollRig>();
  auto asleep = [&] {
    for (std::size_t b = 0; b < kBoneCount; ++b)
      if (!rig.Limb(static_cast<Bone>(b))->IsSleeping()) return false;
    return true;
  };
  for (int i = 0; i < 600 && !(asleep() && !enemy.GetComponent<Animator>()->Enabled()); ++i) engine.RunFrame(kFrame);
  ASSERT_TRUE(asleep()) << "the body comes to rest";
  ASSERT_FALSE(enemy.GetComponent<Animator>()->Enabled());
  engine.RunFrame(kFrame);
  auto pose = [&] {
    std::vector<float> out;
    for (std::size_t b = 0; b < kBoneCount; ++b) {
      const Transform& t = rig.BoneObject(static_cast<Bone>(b))->GetTransform();
      const glm::vec3 at = t.Position();
      const glm::quat r = t.Rotation();
      out.insert(out.end(), {at.x, at.y, at.z, r.x, r.y, r.z, r.w});
    }
    return out;
  };
  const std::vector<float> lying = pose();
  Run(1.0);
  EXPECT_EQ(pose(), lying) << "it lies as it was shown";
  // Kicked: the limbs move, and the bones with them.
  PhysicsBody& chest = *rig.Limb(Bone::Chest);
  chest.AddImpulse({0, 40, 0});
  Run(0.2);
  EXPECT_FALSE(chest.IsSleeping());
  const glm::vec3 shown = rig.BoneObject(Bone::Chest)->GetTransform().Position();
  EXPECT_GT(shown.y, lying[7 * static_cast<std::size_t>(IndexOf(Bone::Chest)) + 1] + 0.05f) << "the bones follow";
  EXPECT_NEAR(glm::length(shown - chest.InterpolatedPosition()), 0.0f, 0.05f);
}

TEST_F(Corpses, BareFistsStayOnTheBody) {
  Load("Game");
  StartMatch();
  SceneObject* enemy = Enemies().front();
  ASSERT_TRUE(enemy->GetComponent<RagdollEnemyAI>()->isHand);
  SceneObject* fist = enemy->FindDescendant(fighter::kFistObject);
  SceneObject* hand = fist->Parent();
  enemy->GetComponent<AiHP>()->TakeDamage(1e4f);
  Run(0.5);
  EXPECT_EQ(fist->Parent(), hand);
  EXPECT_FALSE(fist->GetComponent<SwordBloodSpawner>()->Dropped());
}

// --- A blade meeting a body ------------------------------------------------------------------------

class Bites : public ContentWorld {};

// The least ground distance of any point of a sword's blade, at a body's height, to a fighter's axis.
float BladeNearestToAxis(const SceneObject& sword, const SceneObject& fighter) {
  const glm::vec3 axis = fighter.GetTransform().Position();
  float best = 1e9f;
  for (int i = 0; i <= 10; ++i) {
    using namespace weapongeo;
    const float z = kSwordBladeStart + (kSwordBladeEnd - kSwordBladeStart) * static_cast<float>(i) / 10.0f;
    glm::vec3 at = sword.GetTransform().TransformPoint({0, 0, z}) - axis;
    const float height = at.y;
    at.y = 0.0f;
    if (height > 0.3f && height < 1.6f) best = std::min(best, glm::length(at));
  }
  return best;
}

// The player's sword swung at a still enemy standing within reach: how close to the enemy's axis the
// blade comes (the least ground distance of any point of it), before and after the blow lands.
TEST_F(Bites, ASwordThatMeetsATorsoStopsAtItInsteadOfPassingThrough) {
  SceneObject* still = OneStillEnemy("sword");
  ASSERT_NE(still, nullptr);
  SceneObject& player = *Player();
  SceneObject& enemy = *still;
  const glm::vec3 p = player.GetTransform().Position();
  const glm::vec3 fwd =
      glm::normalize(glm::vec3(player.GetTransform().Forward().x, 0, player.GetTransform().Forward().z));
  enemy.GetComponent<PhysicsBody>()->Teleport(p + fwd * 1.0f, enemy.GetTransform().Rotation());
  Run(0.5);
  SceneObject* sword = player.FindDescendant(fighter::kSwordObject);
  ASSERT_NE(sword, nullptr);
  auto closest = [&] { return BladeNearestToAxis(*sword, enemy); };
  auto& wielder = *player.GetComponent<HitReaction>();
  ScriptedInput hand(In());
  hand.ClickButton(0);
  int hitFrame = -1;
  float deepest = 1e9f;
  for (int i = 0; i < 90 && (hitFrame < 0 || i - hitFrame <= 30); ++i) {
    engine.RunFrame(kFrame);
    if (hitFrame < 0 && wielder.Bites() > 0) hitFrame = i;
    if (hitFrame >= 0) deepest = std::min(deepest, closest());
  }
  ASSERT_GE(hitFrame, 0) << "the blow landed";
  EXPECT_EQ(wielder.Bites(), 1);
  int hits = 0;
  for (const nlohmann::json& r : engine.GetTrace().Records()) hits += r["type"] == "hit" ? 1 : 0;
  EXPECT_EQ(hits, 1) << "one swing, one blow";
  // Passing through, the blade crosses the enemy's axis (about 0.02 m from it); stopped, it rests in
  // the body's front (about 0.11 m), then glances back out as the swing ends.
  EXPECT_GT(deepest, 0.06f);
  EXPECT_GT(closest(), fighter::kCapsuleRadius * 0.6f);
}

// An enemy swordsman pressed against the player, nearer than its blade is long: swinging from there,
// the blade's outer part would already be beyond the player's body when the hilt side met it, and the
// blade would sweep through. It steps back first, so the blow lands at range and stops at the body.
TEST_F(Bites, AnEnemyPressedAgainstItsTargetStepsBackSoItsBladeStopsAtTheBody) {
  SceneObject* found = LoneEnemy();
  ASSERT_NE(found, nullptr) << "a line-up has an enemy with a sword";
  SceneObject& player = *Player();
  SceneObject& enemy = *found;
  auto& ai = *enemy.GetComponent<RagdollEnemyAI>();
  const glm::vec3 p = player.GetTransform().Position();
  const glm::vec3 fwd =
      glm::normalize(glm::vec3(player.GetTransform().Forward().x, 0, player.GetTransform().Forward().z));
  enemy.GetComponent<PhysicsBody>()->Teleport(p + fwd * 0.55f, LookRotation(-fwd));
  ai.currentTarget = &player;
  ai.nextAttackTime = 0.0f;  // it would swing at once
  SceneObject* sword = enemy.FindDescendant(fighter::kSwordObject);
  ASSERT_NE(sword, nullptr);
  auto closest = [&] { return BladeNearestToAxis(*sword, player); };
  auto& wielder = *enemy.GetComponent<HitReaction>();
  float deepest = 1e9f;
  for (int i = 0; i < 150; ++i) {
    engine.RunFrame(kFrame);
    deepest = std::min(deepest, closest());
  }
  ASSERT_GT(wielder.Bites(), 0) << "the enemy's blow landed";
  // Swinging from where it stood, the blade sweeps across the player's axis (within about 0.03 m of it);
  // from half its reach away it rests in the body's front.
  EXPECT_GT(deepest, 0.06f);
}

// The player's sword swung at an enemy whose arm is held out toward the player across the blade's path:
// the blade stops at the arm, which it knocks along. Standing just out of reach the enemy is not hurt;
// a little nearer the blade meets its body too in the same swing, which bites once and hurts once.
struct ArmCase {
  const char* what;
  float distance;  // metres from the player
  int hits;        // "hit" records
};
class ArmBites : public ContentWorld, public testing::WithParamInterface<ArmCase> {};

TEST_P(ArmBites, ASwordThatMeetsAnArmHeldOutStopsAtItAndKnocksItAside) {
  const ArmCase& c = GetParam();
  SceneObject* still = OneStillEnemy("sword");
  ASSERT_NE(still, nullptr);
  SceneObject& player = *Player();
  SceneObject& enemy = *still;
  enemy.GetComponent<Animator>()->SetEnabled(false);
  const glm::vec3 p = player.GetTransform().Position();
  const glm::vec3 fwd =
      glm::normalize(glm::vec3(player.GetTransform().Forward().x, 0, player.GetTransform().Forward().z));
  const glm::vec3 side = glm::cross(fwd, glm::vec3(0, 1, 0));  // the swing runs from +side to -side
  // The arm, raised 35 degrees toward the player, reaches across the blade's path; 1.75 m away the blade
  // passes just in front of the enemy's body.
  enemy.GetComponent<PhysicsBody>()->Teleport(p + fwd * c.distance, LookRotation(-fwd));
  RagdollRig& rig = *enemy.GetComponent<RagdollRig>();
  auto holdArmOut = [&] {
    rig.BoneObject(Bone::UpperArmL)
        ->GetTransform()
        .SetLocalRotation(glm::angleAxis(glm::radians(-125.0f), glm::vec3(1, 0, 0)));
    rig.BoneObject(Bone::ForearmL)->GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
  };
  for (int i = 0; i < 30; ++i) {
    holdArmOut();
    engine.RunFrame(kFrame);
  }
  SceneObject* sword = player.FindDescendant(fighter::kSwordObject);
  ASSERT_NE(sword, nullptr);
  const PhysicsBody& armHand = *rig.Limb(Bone::HandL);
  const float armAt = glm::dot(armHand.Position() - p, side);
  ASSERT_GT(armAt, 0.1f) << "the arm is on the side the swing comes from";
  auto& wielder = *player.GetComponent<HitReaction>();
  auto& struck = *enemy.GetComponent<HitReaction>();
  ScriptedInput hand(In());
  hand.ClickButton(0);
  const Collider& blade = *sword->GetComponent<Collider>();
  int openFrame = -1;
  float crossed = -1e9f;  // how far the blade's middle got past the arm, along the swing's side axis
  float armMoved = 0.0f;
  for (int i = 0; i < 90 && (openFrame < 0 || i - openFrame <= 45); ++i) {
    holdArmOut();
    engine.RunFrame(kFrame);
    if (openFrame < 0 && blade.Enabled()) openFrame = i;
    if (openFrame < 0) continue;
    const glm::vec3 mid =
        sword->GetTransform().TransformPoint({0, 0, (weapongeo::kSwordBladeStart + weapongeo::kSwordBladeEnd) * 0.5f});
    const float arm = glm::dot(armHand.Position() - p, side);
    crossed = std::max(crossed, arm - glm::dot(mid - p, side));
    armMoved = std::min(armMoved, arm - armAt);
  }
  ASSERT_GE(openFrame, 0) << "the swing's window opened";
  // Passing through, the blade's middle sweeps on a metre past the arm; stopped, it stays within a
  // blade's width or two of it, and glances back as the swing ends.
  EXPECT_LT(crossed, 0.2f);
  EXPECT_EQ(wielder.Bites(), 1);
  EXPECT_GE(struck.LimbsStruck(), 1);
  EXPECT_EQ(struck.Reactions(), c.hits) << "an arm takes no damage, the body once a swing";
  int hits = 0;
  std::vector<nlohmann::json> bites;
  for (const nlohmann::json& r : engine.GetTrace().Records()) {
    hits += r["type"] == "hit" ? 1 : 0;
    if (r["type"] == "bite") bites.push_back(r);
  }
  EXPECT_EQ(hits, c.hits);
  ASSERT_EQ(bites.size(), 1u);
  EXPECT_EQ(bites[0]["attacker"], player.Path());
  EXPECT_EQ(bites[0]["target"], enemy.Path());
  EXPECT_EQ(bites[0]["weapon"], "Sword");
  const std::string limb = bites[0]["limb"];
  EXPECT_TRUE(limb == "Hand.L" || limb == "Forearm.L" || limb == "UpperArm.L" || (c.hits > 0 && limb.empty())) << limb;
  EXPECT_LT(armMoved, -0.02f) << "the arm is knocked along the blade's motion";
}

INSTANTIATE_TEST_SUITE_P(Reach, ArmBites,
                         testing::Values(ArmCase{"the arm alone", 1.75f, 0}, ArmCase{"the arm and the body", 1.6f, 1}),
                         [](const testing::TestParamInfo<ArmCase>& info) {
                           return info.param.hits ? std::string("ArmAndBody") : std::string("ArmAlone");
                         });

// Only a blow that lands unguarded on a living body bites; one on the guard recoils instead.
TEST_F(FallAndRise, OnlyAnUnguardedBlowOnALivingBodyStopsTheWieldersBlade) {
  SceneObject& player = *Player();
  auto& controller = *player.GetComponent<RagdollRigidbodyController>();
  auto& attacker = *enemy->GetComponent<HitReaction>();
  Blow b = Heavy(player);
  b.attacker = enemy;
  b.weapon = "Sword";
  b.knockDown = false;
  b.impulse = glm::vec3(0, 0, 40);
  controller.isBlocking = true;
  player.GetComponent<PlayerHP>()->TakeBlow(b);
  controller.isBlocking = false;
  EXPECT_EQ(attacker.Bites(), 0);
  EXPECT_EQ(attacker.Recoils(), 1);
  EXPECT_EQ(Rig(*enemy).BiteHold(), 0.0f);
  Run(0.5);
  player.GetComponent<PlayerHP>()->TakeBlow(b);
  EXPECT_EQ(attacker.Bites(), 1);
  EXPECT_EQ(Rig(*enemy).BiteHold(), 1.0f) << "the arm holds where the blade met the body";
  Run(HitReaction::kBiteHoldSeconds + HitReaction::kBiteReleaseSeconds + 0.05);
  EXPECT_EQ(Rig(*enemy).BiteHold(), 0.0f) << "and follows its swing again";
}

}  // namespace
}  // namespace rb::test
