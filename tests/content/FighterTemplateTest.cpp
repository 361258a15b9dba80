// The fighter templates: the player's weapon sets and their equip wiring, the weapons' colliders and
// damage, whom each weapon may hurt, the enemies' kinds and the skins' looks.
#include <gtest/gtest.h>

#include <string>

#include "ContentWorld.h"
#include "content/FighterFactory.h"
#include "content/FighterMeshes.h"
#include "engine/anim/Animator.h"
#include "engine/anim/Skeleton.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsBody.h"
#include "fighters/AttackEvent.h"
#include "fighters/RagdollEnemyAI.h"
#include "fighters/RagdollRigidbodyController.h"
#include "fighters/SwordBloodSpawner.h"
#include "platform/RagdollRig.h"
#include "shops/PlayerWeaponManager.h"

#include <set>

#include "engine/render/MeshRenderer.h"

namespace rb::test {
namespace {

// One row of the weapon table. The last field is a pointer to member, so a loop can read the
// matching style flag of whichever controller it holds with controller->*flag instead of branching
// on the id.
struct WeaponCase {
  const char* id;
  const char* object;
  bool RagdollRigidbodyController::*flag;
};

// Row order is part of the check: ThePlayerCarriesTheFiveWeaponSetsInShopOrder compares row i with
// availableWeapons[i], so moving a row here breaks it even if no id changes.
const WeaponCase kWeapons[] = {{"hands", fighter::kFistObject, &RagdollRigidbodyController::isHand},
                               {"sword", fighter::kSwordObject, &RagdollRigidbodyController::isSword},
                               {"axe", fighter::kAxeObject, &RagdollRigidbodyController::isAxe},
                               {"mace", fighter::kMaceObject, &RagdollRigidbodyController::isMace},
                               {"pitchforks", fighter::kPitchforksObject, &RagdollRigidbodyController::isPitchforks}};

class FighterTemplates : public ContentWorld {
 protected:
  // Searches again on every call, so a test that loads the scene several times does not keep a
  // pointer from an earlier load.
  SceneObject* Hand() { return Player()->FindDescendant("Hand.R"); }
};

TEST_F(FighterTemplates, FightersOfEveryBuildShareOneMeshPerLimbSoTheyDrawTogether) {
  Prefs().SetInt("levelup", 10, false);  // a full line-up of several builds
  Load("Game");
  // The enemies join during the first frame, so the tag search below has to come after it.
  engine.RunFrame(kFrame);
  std::set<const Mesh*> meshes;
  std::set<float> scales;
  int limbs = 0;
  for (SceneObject* f : S().FindAllWithTag("Ai")) {
    SceneObject* thigh = f->FindDescendant("Thigh.L");
    ASSERT_NE(thigh, nullptr);
    for (MeshRenderer* r : thigh->GetComponents<MeshRenderer>()) {
      meshes.insert(r->GetMesh().get());
      // The diagonal y entry of the mesh pose stands for the limb's size. Builds may differ in
      // this number while sharing the mesh itself, which is what the two sets tell apart.
      scales.insert(r->MeshPose()[1][1]);
      ++limbs;
    }
  }
  // With a single limb the one-mesh check would hold trivially, and with a single scale it would
  // say nothing about sharing between builds. Both lower bounds are needed to give the last line
  // its meaning.
  ASSERT_GE(limbs, 2);
  EXPECT_GE(scales.size(), 2u) << "the line-up should mix builds";
  EXPECT_EQ(meshes.size(), 1u) << "each build got its own thigh mesh";
}

TEST_F(FighterTemplates, ThePlayerCarriesTheFiveWeaponSetsInShopOrder) {
  Load("Game");
  auto* sets = Player()->GetComponent<PlayerWeaponManager>();
  ASSERT_NE(sets, nullptr);
  // Stops the test here on a wrong size, because the loop indexes the list up to 4.
  ASSERT_EQ(sets->availableWeapons.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(sets->availableWeapons[i].weaponId, kWeapons[i].id);
    ASSERT_EQ(sets->availableWeapons[i].weaponObjects.size(), 1u);
    // Compares pointers, so the set must refer to the very object under this player's hand, not to
    // another one of the same name.
    EXPECT_EQ(sets->availableWeapons[i].weaponObjects[0].Get(), Hand()->FindChild(kWeapons[i].object));
  }
}

TEST_F(FighterTemplates, EachSavedWeaponShowsOnlyItsObjectAndGivesTheFighterItsStyle) {
  for (const WeaponCase& w : kWeapons) {
    // Saved before Load, so the choice is already in place when the player is set up.
    Prefs().SetString("selected_weapon", w.id, false);
    Load("Game");
    engine.RunFrame(kFrame);
    auto* controller = Player()->GetComponent<RagdollRigidbodyController>();
    for (const WeaponCase& other : kWeapons) {
      // Compares addresses, so it is true only for the same table row. With "sword" saved, isSword
      // must be true and the other four flags false. Both loops must iterate by reference, since a
      // copy would have a different address.
      EXPECT_EQ(controller->*other.flag, &other == &w) << w.id << " sets " << other.id;
      EXPECT_EQ(Hand()->FindChild(other.object)->ActiveSelf(), &other == &w) << w.id << " shows " << other.object;
    }
  }
}

TEST_F(FighterTemplates, AFreshStoreFightsWithBareHands) {
  Load("Game");
  engine.RunFrame(kFrame);
  // No weapon is saved in this test, so the result comes from the default choice.
  EXPECT_TRUE(Player()->GetComponent<RagdollRigidbodyController>()->isHand);
  EXPECT_TRUE(Hand()->FindChild(fighter::kFistObject)->ActiveSelf());
}

TEST_F(FighterTemplates, WeaponsCollideOnTheWeaponLayerOnlyInsideAttackWindows) {
  Prefs().SetString("selected_weapon", "sword", false);
  Load("Game");
  engine.RunFrame(kFrame);
  auto* attacks = Player()->GetComponent<AttackEvent>();
  // One collider for each of the five sets, although only the sword is shown. The hidden sets are
  // wired to the attack event as well.
  ASSERT_EQ(attacks->swordCollider.size(), 5u);
  for (const Ref<Collider>& c : attacks->swordCollider) {
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Layer(), Layers::kWeapon) << c->Object().Name();
    EXPECT_TRUE(c->Continuous()) << c->Object().Name();
    EXPECT_FALSE(c->Enabled()) << c->Object().Name();
    EXPECT_NE(c->Object().GetComponent<SwordBloodSpawner>(), nullptr) << c->Object().Name();
  }
  // Opens the attack window by a direct call, without waiting for an animation to reach its event.
  attacks->Attack();
  engine.RunFrame(kFrame);  // the world takes it in at its next step
  Collider* sword = Hand()->FindChild(fighter::kSwordObject)->GetComponent<Collider>();
  EXPECT_TRUE(sword->Enabled());
  EXPECT_TRUE(sword->TakesPart());
  EXPECT_FALSE(Hand()->FindChild(fighter::kAxeObject)->GetComponent<Collider>()->TakesPart());  // hidden set
  attacks->StopAttack();
  // No frame runs after StopAttack, so the collider has to be switched off within the call itself.
  EXPECT_FALSE(sword->Enabled());
}

TEST_F(FighterTemplates, TheBladesRunAlongTheHandsForwardAxis) {
  Load("Game");
  using namespace weapongeo;
  Collider* sword = Hand()->FindChild(fighter::kSwordObject)->GetComponent<Collider>();
  // These are lower bounds rather than exact sizes, so a weapon can be reshaped a little without
  // touching the test. A centre well above zero on z means the collider reaches forward instead of
  // sitting around the grip.
  EXPECT_GT(sword->Size().z, 0.7f);
  EXPECT_GT(sword->Center().z, 0.4f);
  Collider* forks = Hand()->FindChild(fighter::kPitchforksObject)->GetComponent<Collider>();
  EXPECT_GT(forks->Center().z, 1.0f);
  EXPECT_EQ(Hand()->FindChild(fighter::kMaceObject)->GetComponent<Collider>()->Shape(), ColliderShape::Sphere);
}

TEST_F(FighterTemplates, PlayerWeaponsHurtEnemiesAndEnemyWeaponsHurtEveryone) {
  Load("Game");
  engine.RunFrame(kFrame);
  // Passing true takes in inactive children too, so the four hidden weapons are checked along with
  // the bare hands.
  for (SwordBloodSpawner* s : Player()->GetComponentsInChildren<SwordBloodSpawner>(true)) {
    EXPECT_TRUE(s->isPlayer);
    // aiLayer is a mask with one bit per layer, while the layer constants are plain numbers. Bit()
    // converts them, and a nonzero result of the & means the weapon can hurt that layer.
    EXPECT_TRUE(s->aiLayer & Layers::Bit(Layers::kAi));
    EXPECT_FALSE(s->aiLayer & Layers::Bit(Layers::kPlayer));
    EXPECT_FALSE(s->aiLayer & Layers::Bit(Layers::kGround));
    EXPECT_FALSE(s->bloodEffectTemplates.empty());
    EXPECT_FALSE(s->hitSounds.empty());
    EXPECT_FALSE(s->otherSounds.empty());
  }
  // The expected damage is read from the content data, so rebalancing a weapon there needs no
  // change here.
  for (const WeaponCase& w : kWeapons)
    EXPECT_EQ(Hand()->FindChild(w.object)->GetComponent<SwordBloodSpawner>()->damage, Data().FindWeapon(w.id)->damage)
        << w.id;
  SwordBloodSpawner* enemyWeapon = Enemies().front()->GetComponentInChildren<SwordBloodSpawner>();
  ASSERT_NE(enemyWeapon, nullptr);
  EXPECT_FALSE(enemyWeapon->isPlayer);
  // An enemy's mask holds its own layer as well as the player's, so enemies can hurt one another.
  EXPECT_TRUE(enemyWeapon->aiLayer & Layers::Bit(Layers::kAi));
  EXPECT_TRUE(enemyWeapon->aiLayer & Layers::Bit(Layers::kPlayer));
  EXPECT_FALSE(enemyWeapon->aiLayer & Layers::Bit(Layers::kGround));
}

TEST_F(FighterTemplates, FightersHaveTheirRootAnatomy) {
  Load("Game");
  engine.RunFrame(kFrame);  // the line-up arrives at the manager's first frame
  // Calling front() on an empty list is undefined, so the test must stop here if no enemy arrived.
  ASSERT_FALSE(Enemies().empty());
  for (SceneObject* f : {Player(), Enemies().front()}) {
    const bool player = f == Player();
    EXPECT_EQ(f->Tag(), player ? "Player" : "Ai");
    EXPECT_EQ(f->Layer(), player ? Layers::kPlayer : Layers::kAi);
    EXPECT_NE(f->GetComponent<PhysicsBody>(), nullptr);
    ASSERT_NE(f->GetComponent<Collider>(), nullptr);
    EXPECT_EQ(f->GetComponent<Collider>()->Shape(), ColliderShape::Capsule);
    EXPECT_NE(f->GetComponent<Skeleton>(), nullptr);
    ASSERT_NE(f->GetComponent<Animator>(), nullptr);
    EXPECT_NE(f->GetComponent<Animator>()->Controller(), nullptr) << "the fighter's animations loaded";
    EXPECT_NE(f->GetComponent<AttackEvent>(), nullptr);
    EXPECT_TRUE(f->GetComponent<RagdollRig>()->Built());
    EXPECT_TRUE(player ? f->GetComponent<PlayerHP>() != nullptr : f->GetComponent<AiHP>() != nullptr);
  }
}

TEST_F(FighterTemplates, EnemyKindsFightWithTheirOwnWeapon) {
  Load("Game");
  FighterFactory factory(engine);
  for (const EnemySpec& spec : Data().enemies) {
    // Builds each kind straight from its template, so kinds that do not appear in the loaded
    // line-up are covered too.
    SceneObject& e = S().Instantiate(*factory.Enemy(spec, "Probe " + spec.id), {0, 0, 0});
    auto* ai = e.GetComponent<RagdollEnemyAI>();
    EXPECT_EQ(ai->isSword, spec.weapon == "sword") << spec.id;
    EXPECT_EQ(ai->isAxe, spec.weapon == "axe") << spec.id;
    EXPECT_EQ(ai->isPitchforks, spec.weapon == "pitchforks") << spec.id;
    EXPECT_EQ(ai->isHand, spec.weapon == "hands") << spec.id;
    EXPECT_EQ(ai->attackDistance, spec.attackDistance) << spec.id;
    EXPECT_EQ(e.GetComponent<AiHP>()->hP, spec.hP) << spec.id;
    // An enemy carries just its own weapon, hence one collider against the player's five.
    EXPECT_EQ(e.GetComponent<AttackEvent>()->swordCollider.size(), 1u) << spec.id;
    EXPECT_FLOAT_EQ(e.GetComponent<Skeleton>()->Scale(), spec.look.scale) << spec.id;
    S().Destroy(e);
  }
}

TEST_F(FighterTemplates, TheSavedSkinChoosesThePlayersLook) {
  for (const SkinSpec& skin : Data().skins) {
    Prefs().SetString("selected_skin", skin.id, false);
    Load("Game");
    EXPECT_FLOAT_EQ(Player()->GetComponent<Skeleton>()->Scale(), skin.look.scale) << skin.id;
    SceneObject* head = Player()->FindDescendant("Head");
    // Checks both directions: a skin with headgear must have the child object, and a skin with
    // Headgear::None must not.
    EXPECT_EQ(head->FindChild("Headgear") != nullptr, skin.look.headgear != Headgear::None) << skin.id;
  }
  // An unknown id falls back to the first skin in the data, so the order of that list decides the
  // default look.
  Prefs().SetString("selected_skin", "no such skin", false);
  Load("Game");
  EXPECT_FLOAT_EQ(Player()->GetComponent<Skeleton>()->Scale(), Data().skins[0].look.scale);
}

}  // namespace
}  // namespace rb::test
