// A swing at a fighter standing nearer than the weapon is long: the arm is turned back from that
// fighter's centre line, so that the weapon meets the body's front instead of sweeping through it.
// Real fighters in the first arena; the weapon is measured as it is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ContentWorld.h"
#include "content/FighterFactory.h"
#include "content/FighterMeshes.h"
#include "engine/anim/Animator.h"
#include "engine/core/Trace.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsBody.h"
#include "fighters/CloseQuarters.h"
#include "fighters/HitReaction.h"
#include "fighters/RagdollEnemyAI.h"
#include "fighters/RagdollRigidbodyController.h"

namespace rb::test {
namespace {

struct WeaponCase {
  const char* id;      // the shop's id
  const char* object;  // the weapon's object under the hand
  const char* variant;
  const char* trigger;
  float from, to;  // the striking part along the hand's +Z: blade, head or tines
};

const WeaponCase kWeapons[] = {
    {"sword", fighter::kSwordObject, "Sword", "AttackSword", weapongeo::kSwordBladeStart, weapongeo::kSwordBladeEnd},
    {"axe", fighter::kAxeObject, "Axe", "AttackAxe", weapongeo::kAxeHeadCentre.z - weapongeo::kAxeHeadBox.z * 0.5f,
     weapongeo::kAxeHeadCentre.z + weapongeo::kAxeHeadBox.z * 0.5f},
    {"mace", fighter::kMaceObject, "Mace", "AttackSword", weapongeo::kMaceHeadCentre.z - weapongeo::kMaceHeadRadius,
     weapongeo::kMaceHeadCentre.z + weapongeo::kMaceHeadRadius},
    {"pitchforks", fighter::kPitchforksObject, "Pitchforks", "AttackPitchforks", weapongeo::kPitchforkTinesStart,
     weapongeo::kPitchforkTinesEnd},
};

// The least ground distance to a fighter's axis of any point of a weapon's striking part, at a body's
// height.
float NearestToAxis(const SceneObject& weapon, float from, float to, const SceneObject& fighter) {
  const glm::vec3 axis = fighter.GetTransform().Position();
  float best = 1e9f;
  for (int i = 0; i <= 12; ++i) {
    const float z = from + (to - from) * static_cast<float>(i) / 12.0f;
    glm::vec3 at = weapon.GetTransform().TransformPoint({0, 0, z}) - axis;
    const float height = at.y;
    at.y = 0.0f;
    if (height > 0.3f && height < 1.6f) best = std::min(best, glm::length(at));
  }
  return best;
}

class CloseSwing : public ContentWorld {
 protected:
  int Records(const char* type) {
    int n = 0;
    for (const nlohmann::json& r : engine.GetTrace().Records()) n += r["type"] == type ? 1 : 0;
    return n;
  }
  static glm::vec3 Facing(const SceneObject& f) {
    const glm::vec3 v = f.GetTransform().Forward();
    return glm::normalize(glm::vec3(v.x, 0, v.z));
  }
};

// The player swings each weapon's four blows at a still enemy pressed 0.5 m in front. Swung as
// animated, the blade, the head or the tines go through the enemy's body in the wind-up, the blow or the
// way back, within a few centimetres of its centre line; turned back, they stay in the body's front. The
// blow lands as before: the sword's once, with its bite.
TEST_F(CloseSwing, EveryBlowAtAnEnemyPressedCloseStaysOutOfItsCentreLine) {
  for (const WeaponCase& w : kWeapons) {
    for (int v = 0; v < RagdollRigidbodyController::kAttackVariants; ++v) {
      SCOPED_TRACE(std::string(w.id) + " blow " + std::to_string(v));
      SceneObject* still = OneStillEnemy(w.id);
      ASSERT_NE(still, nullptr);
      SceneObject& player = *Player();
      SceneObject& enemy = *still;
      const glm::vec3 fwd = Facing(player);
      enemy.GetComponent<PhysicsBody>()->Teleport(player.GetTransform().Position() + fwd * 0.5f, LookRotation(-fwd));
      Run(0.5);
      SceneObject* weapon = player.FindDescendant(w.object);
      ASSERT_NE(weapon, nullptr);
      const int hitsBefore = Records("hit");
      // The controller's own attack, with the blow chosen instead of drawn.
      Animator& a = *player.GetComponent<Animator>();
      a.SetFloat(w.variant, static_cast<float>(v));
      a.SetTrigger(w.trigger);
      float deepest = 1e9f;
      bool aimed = false;
      for (int i = 0; i < 70; ++i) {
        engine.RunFrame(kFrame);
        deepest = std::min(deepest, NearestToAxis(*weapon, w.from, w.to, enemy));
        aimed = aimed || player.GetComponent<CloseQuarters>()->target.Get() == &enemy;
      }
      EXPECT_TRUE(aimed) << "the enemy in front is the one the swing keeps clear of";
      EXPECT_GT(deepest, 0.06f);
      if (w.id == std::string("sword")) {
        EXPECT_EQ(Records("hit") - hitsBefore, 1) << "the blow still lands, once";
        EXPECT_EQ(player.GetComponent<HitReaction>()->Bites(), 1);
      }
    }
  }
}

// An enemy swordsman winds up at the player standing at arm's length, and the player walks into the
// swing while it is under way, to 0.5 m. The blade already on its way turns back as the player comes
// in, without a jump: in the wind-up the shown sword moves no faster than in the same swing at the player
// standing off.
TEST_F(CloseSwing, APlayerWalkingIntoAnEnemysWindUpIsNotSweptThrough) {
  SceneObject* found = LoneEnemy();
  ASSERT_NE(found, nullptr) << "a line-up has an enemy with a sword";
  SceneObject& player = *Player();
  SceneObject& enemy = *found;
  enemy.GetComponent<RagdollEnemyAI>()->SetEnabled(false);
  const glm::vec3 home = player.GetTransform().Position();
  const glm::vec3 fwd = Facing(player);
  SceneObject* sword = enemy.FindDescendant(fighter::kSwordObject);
  ASSERT_NE(sword, nullptr);
  PhysicsBody& walker = *player.GetComponent<PhysicsBody>();
  const Collider& blade = *sword->GetComponent<Collider>();
  Animator& a = *enemy.GetComponent<Animator>();
  struct Run {
    float deepest = 1e9f;  // the blade's least distance to the player's axis
    float fastest = 0.0f;  // the most the shown sword moved in a frame of the wind-up
    float apart = 0.0f;    // the fighters' distance at the end
  };
  auto swing = [&](int v, bool walkIn) {
    walker.Teleport(home, player.GetTransform().Rotation());
    enemy.GetComponent<PhysicsBody>()->Teleport(home + fwd * 1.3f, LookRotation(-fwd));
    this->Run(1.5);
    a.SetFloat("Sword", static_cast<float>(v));
    a.SetTrigger("AttackSword");
    Run out;
    glm::vec3 last = sword->GetTransform().Position();
    for (int i = 0; i < 70; ++i) {
      // Walking in at a fighter's pace from the fourth frame of the wind-up on, then standing.
      glm::vec3 to = enemy.GetTransform().Position() - player.GetTransform().Position();
      to.y = 0.0f;
      const bool walking = walkIn && i >= 4 && glm::length(to) > 0.55f;
      const glm::vec3 vel = walking ? glm::normalize(to) * 2.0f : glm::vec3(0.0f);
      walker.SetVelocity({vel.x, walker.Velocity().y, vel.z});
      engine.RunFrame(kFrame);
      out.deepest =
          std::min(out.deepest, NearestToAxis(*sword, weapongeo::kSwordBladeStart, weapongeo::kSwordBladeEnd, player));
      const glm::vec3 at = sword->GetTransform().Position();
      if (!blade.Enabled()) out.fastest = std::max(out.fastest, glm::length(at - last));
      last = at;
    }
    out.apart = glm::length(enemy.GetTransform().Position() - player.GetTransform().Position());
    this->Run(1.0);
    return out;
  };
  for (int v = 0; v < RagdollRigidbodyController::kAttackVariants; ++v) {
    SCOPED_TRACE("blow " + std::to_string(v));
    const Run plain = swing(v, false);
    const Run walked = swing(v, true);
    EXPECT_LT(walked.apart, 0.7f) << "walked in";
    EXPECT_GT(walked.deepest, 0.06f);
    EXPECT_LT(walked.fastest, plain.fastest + 0.05f) << "metres a frame: the sword turns back, it does not jump";
  }
}

}  // namespace
}  // namespace rb::test
