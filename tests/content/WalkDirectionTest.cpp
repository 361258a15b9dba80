// Which steps a walking fighter plays: the forward walk when it heads the way it faces, the backward
// one when it walks away from where it faces, as an enemy does while it backs off from its target.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <string>

#include "ContentWorld.h"
#include "engine/anim/Animator.h"
#include "engine/physics/PhysicsBody.h"
#include "fighters/FighterMath.h"
#include "fighters/RagdollEnemyAI.h"

namespace rb::test {
namespace {

class WalkDirection : public ContentWorld {
 protected:
  // The first enemy of the arena, and the one with a sword when `sword` (line-ups of several kinds).
  SceneObject& OneEnemy(bool sword) {
    SceneObject* found = LoneEnemy(sword);
    EXPECT_NE(found, nullptr);
    return *found;
  }
  static std::string Base(const Animator& a) { return std::string(a.CurrentState(a.Controller()->FindLayer("Base"))); }
};

// The fighter faces a quarter turn away from the world's axes, so a heading taken in the world's frame
// instead of its own would pick the wrong steps.
TEST_F(WalkDirection, TheStepsFollowTheWalksHeadingInTheFightersOwnFrame) {
  struct Case {
    const char* what;
    bool fromBackward;      // already stepping back when the heading changes
    glm::vec3 ownVelocity;  // x to its left, z ahead
    const char* steps;
  };
  const Case cases[] = {
      {"ahead", false, {0, 0, 2}, "Walk"},
      {"straight back", false, {0, 0, -2}, "WalkBack"},
      {"back and aside", false, {1.4f, 0, -1.4f}, "WalkBack"},
      {"sideways", false, {-2, 0, 0}, "Walk"},
      {"a little behind sideways", false, {1.88f, 0, -0.68f}, "Walk"},  // 110 degrees from the facing
      {"stepping back, turning a little", true, {1.88f, 0, -0.68f}, "WalkBack"},
      {"stepping back, then sideways", true, {2, 0, 0}, "Walk"},
      {"stepping back, then ahead", true, {0, 0, 2}, "Walk"},
  };
  SceneObject& enemy = OneEnemy(false);
  enemy.GetComponent<RagdollEnemyAI>()->SetEnabled(false);
  auto& animator = *enemy.GetComponent<Animator>();
  const glm::quat facing = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
  enemy.GetComponent<PhysicsBody>()->Teleport(enemy.GetTransform().Position(), facing);
  engine.RunFrame(kFrame);
  const Transform& t = enemy.GetTransform();
  auto walk = [&](glm::vec3 ownVelocity) {
    animator.SetBool("isWalking", true);
    animator.SetFloat("WalkForward", fighter::WalkForwardShare(t, t.Rotation() * ownVelocity));
    engine.RunSeconds(0.5);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    animator.SetBool("isWalking", false);
    engine.RunSeconds(0.5);
    ASSERT_EQ(Base(animator), "Idle");
    if (c.fromBackward) {
      walk({0, 0, -2});
      ASSERT_EQ(Base(animator), "WalkBack");
    }
    walk(c.ownVelocity);
    EXPECT_EQ(Base(animator), c.steps);
  }
}

// Pressed against the player, an enemy walks away from it still facing it: it steps backward, and
// once it has room and chases again it walks forward.
TEST_F(WalkDirection, AnEnemyBackingOffFromItsTargetStepsBackward) {
  SceneObject& enemy = OneEnemy(true);
  SceneObject& player = *Player();
  auto& ai = *enemy.GetComponent<RagdollEnemyAI>();
  const auto& animator = *enemy.GetComponent<Animator>();
  const glm::vec3 p = player.GetTransform().Position();
  const glm::vec3 fwd = fighter::Flatten(player.GetTransform().Forward());
  enemy.GetComponent<PhysicsBody>()->Teleport(p + fwd * 0.5f, LookRotation(-fwd));
  ai.currentTarget = &player;
  int backingFrames = 0;
  int backwardSteps = 0;
  for (int i = 0; i < 60; ++i) {
    engine.RunFrame(kFrame);
    const glm::vec3 toTarget = player.GetTransform().Position() - enemy.GetTransform().Position();
    if (!ai.isWalking || glm::dot(ai.moveDirection, toTarget) >= 0.0f) continue;
    ++backingFrames;
    if (Base(animator) == "WalkBack") ++backwardSteps;
  }
  ASSERT_GT(backingFrames, 0) << "the enemy backed off";
  EXPECT_EQ(backwardSteps, backingFrames) << "it stepped back for as long as it backed off";

  // Sent away, it walks back to its target forward.
  enemy.GetComponent<PhysicsBody>()->Teleport(p + fwd * 5.0f, LookRotation(-fwd));
  engine.RunSeconds(0.5);
  ASSERT_TRUE(ai.isWalking);
  EXPECT_EQ(Base(animator), "Walk");
}

}  // namespace
}  // namespace rb::test
