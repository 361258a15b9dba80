#include "fighters/RagdollEnemyAI.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsBody.h"
#include "fighters/AiHP.h"
#include "fighters/AttackEvent.h"
#include "fighters/FighterMath.h"
#include "fighters/PlayerHP.h"
#include "fighters/SwordBloodSpawner.h"
#include "platform/RagdollRig.h"

namespace rb {

namespace {

struct WeaponRow {
  bool RagdollEnemyAI::*flag;
  const char* variant;
  const char* trigger;
  float reach;  // metres from the wielder's axis to where the weapon ends in a swing
};

// The order in which one attack fires its weapons. Enemies have no mace.
constexpr WeaponRow kWeaponRows[] = {
    {&RagdollEnemyAI::isSword, "Sword", "AttackSword", 1.5f},
    {&RagdollEnemyAI::isHand, "Hand", "AttackHand", 1.05f},
    {&RagdollEnemyAI::isPitchforks, "Pitchforks", "AttackPitchforks", 1.8f},
    {&RagdollEnemyAI::isAxe, "Axe", "AttackAxe", 1.4f},
};

// Nearer its target than this share of its weapon's reach, a blade's outer part is already beyond the
// target's body when the blade first meets it, so the blow would pass through: step back first.
constexpr float kTooCloseShare = 0.5f;

}  // namespace

void RagdollEnemyAI::OnFirstFrame() {
  rb = Object().GetComponent<PhysicsBody>();
  if (!animator) animator = Object().GetComponent<Animator>();
  if (!ragdollRig) ragdollRig = Object().GetComponent<RagdollRig>();
  walkingHash = Animator::Hash("isWalking");
  walkForwardHash = Animator::Hash("WalkForward");
  if (PhysicsBody* body = rb.Get()) body->SetFreezeRotation(true);
}

void RagdollEnemyAI::OnFrame() {
  if (!gameStarted) return;
  if (const RagdollRig* rig = ragdollRig.Get(); rig && rig->IsKnockedDown()) {
    // Floored: it neither chases nor swings until it stands again.
    isWalking = false;
    moveDirection = glm::vec3(0.0f);
    UpdateAnimator();
    return;
  }
  if (!currentTarget || !IsTargetAlive(currentTarget.Get())) {
    UpdateTarget();
    targetChaseTimer = 0.0f;
  }
  SceneObject* target = currentTarget.Get();
  if (!target) return;

  // Reach is measured on the ground plane; heights never matter.
  const glm::vec3 own = GetTransform().Position();
  const glm::vec3 at = target->GetTransform().Position();
  const float dx = at.x - own.x;
  const float dz = at.z - own.z;
  const float distance = std::sqrt(dx * dx + dz * dz);
  const float dt = static_cast<float>(GetTime().DeltaTime());

  if (distance < TooCloseDistance() && distance > fighter::kMinDirectionLength) {
    // Backs away still facing the target; the swing waits until there is room for it.
    moveDirection = glm::vec3(-dx / distance, 0.0f, -dz / distance);
    isWalking = true;
  } else if (distance > attackDistance) {
    moveDirection =
        distance <= fighter::kMinDirectionLength ? glm::vec3(0.0f) : glm::vec3(dx / distance, 0.0f, dz / distance);
    isWalking = true;
    targetChaseTimer += dt;
    if (targetChaseTimer >= maxChaseTime) {
      // Chased in vain: draw again. This frame still walks at the old target.
      UpdateTarget();
      targetChaseTimer = 0.0f;
    }
  } else {
    isWalking = false;
    targetChaseTimer = 0.0f;
    moveDirection = glm::vec3(0.0f);
    const double now = GetTime().GameTime();
    if (now >= nextAttackTime) {
      FireAttack();
      nextAttackTime = static_cast<float>(now + attackCooldown);
    }
  }

  // In reach it does not turn: it swings the way it last faced. Backing off, it keeps its eyes on the target.
  if (isWalking) {
    const float t = std::clamp(rotationSpeed * dt, 0.0f, 1.0f);
    fighter::TurnToward(Object(), {dx, 0.0f, dz}, t);
  }
  UpdateAnimator();
}

void RagdollEnemyAI::OnPhysicsStep() {
  // Runs whether or not the match has started: a chaser at the match's end drifts on.
  ApplyMovement();
}

float RagdollEnemyAI::TooCloseDistance() const {
  float reach = 0.0f;
  for (const WeaponRow& row : kWeaponRows)
    if (this->*row.flag) reach = std::max(reach, row.reach);
  return std::min(reach * kTooCloseShare, attackDistance);
}

void RagdollEnemyAI::FireAttack() {
  Animator* a = animator.Get();
  for (const WeaponRow& row : kWeaponRows) {
    if (!(this->*row.flag) || !a) continue;
    a->SetFloat(row.variant, static_cast<float>(GetRandom().Range(kAttackVariants)));
    a->SetTrigger(row.trigger);
  }
}

void RagdollEnemyAI::UpdateTarget() {
  // The players, then the enemies, in scene order, without this one. The scene keeps both lists, so
  // a crowd drawing targets does not walk the whole scene for each fighter.
  const std::vector<SceneObject*>& players = GetScene().ActiveWithTag("Player");
  const std::vector<SceneObject*>& enemies = GetScene().ActiveWithTag("Ai");
  SceneObject* self = &Object();
  auto own = [self](const std::vector<SceneObject*>& list) {
    return static_cast<std::size_t>(std::count(list.begin(), list.end(), self));
  };
  const std::size_t ownInPlayers = own(players);
  const std::size_t count = players.size() + enemies.size() - ownInPlayers - own(enemies);
  if (count == 0) {
    currentTarget = nullptr;
    return;
  }
  // Bodies stay candidates; a dead pick is dropped again at the next frame.
  std::size_t pick = static_cast<std::size_t>(GetRandom().Range(static_cast<int>(count)));
  auto nth = [self](const std::vector<SceneObject*>& list, std::size_t& left) -> SceneObject* {
    for (SceneObject* o : list) {
      if (o == self) continue;
      if (left == 0) return o;
      --left;
    }
    return nullptr;
  };
  SceneObject* target = nth(players, pick);
  currentTarget = target ? target : nth(enemies, pick);
}

void RagdollEnemyAI::UpdateAnimator() {
  Animator* a = animator.Get();
  if (!a) return;
  a->SetBool(walkingHash, isWalking);
  // Backing off it faces its target while it walks away: the walk's heading picks the backward steps.
  a->SetFloat(walkForwardHash, fighter::WalkForwardShare(GetTransform(), moveDirection));
}

void RagdollEnemyAI::ApplyMovement() {
  PhysicsBody* body = rb.Get();
  if (!body || !isWalking) return;
  const glm::vec3 velocity = body->Velocity();
  body->SetVelocity({moveDirection.x * walkSpeed, velocity.y, moveDirection.z * walkSpeed});
}

bool RagdollEnemyAI::IsTargetAlive(const SceneObject* target) const {
  if (!target) return false;
  if (const auto* player = target->GetComponent<PlayerHP>()) return player->hP > 0.0f;
  if (const auto* enemy = target->GetComponent<AiHP>()) return enemy->hP > 0.0f;
  return false;  // a tagged object without a health is never a lasting target
}

void RagdollEnemyAI::ClearTargetIfMatch(SceneObject* deadObj) {
  if (currentTarget && currentTarget.Get() == deadObj) currentTarget = nullptr;
}

void RagdollEnemyAI::Die() {
  // The death is counted whatever the template holds, so the weapons stop hurting first.
  AttackEvent::DisarmFighter(Object());
  SwordBloodSpawner::DropAll(Object());  // the dead hand lets go
  RagdollRig* rig = ragdollRig.Get();
  if (!rig) return;
  // The state machine the rig drives: its own when configured, else the one beside it.
  Animator* driven = rig->animator ? rig->animator.Get() : rig->Object().GetComponent<Animator>();
  if (driven) driven->SetBool("Action", true);
  if (Sleep) {
    rig->SwitchToSleepMode();
  } else {
    rig->SwitchToFallingMode();
  }
  rig->ResetOverrideBlends();
  rig->DisableAnimatorAfter(kAnimatorOffDelay);
  if (driven) driven->CrossFadeInFixedTime("Fall", kFallCrossFade);
  if (PhysicsBody* body = rb.Get()) body->SetKinematic(true);
  if (Animator* a = animator.Get()) a->SetTrigger("Death");
  SetEnabled(false);
}

void RagdollEnemyAI::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["walkSpeed"] = walkSpeed;
  out["rotationSpeed"] = rotationSpeed;
  out["attackDistance"] = attackDistance;
  out["attackCooldown"] = attackCooldown;
  out["animator"] = DescribeRef(animator);
  out["ragdollRig"] = DescribeRef(ragdollRig);
  out["rb"] = DescribeRef(rb);
  out["currentTarget"] = DescribeRef(currentTarget);
  out["moveDirection"] = {moveDirection.x, moveDirection.y, moveDirection.z};
  out["targetChaseTimer"] = targetChaseTimer;
  out["maxChaseTime"] = maxChaseTime;
  out["walkingHash"] = walkingHash;
  out["walkForwardHash"] = walkForwardHash;
  out["isWalking"] = isWalking;
  out["Sleep"] = Sleep;
  out["gameStarted"] = gameStarted;
  out["isSword"] = isSword;
  out["isHand"] = isHand;
  out["isPitchforks"] = isPitchforks;
  out["isAxe"] = isAxe;
  out["nextAttackTime"] = nextAttackTime;
}

}  // namespace rb
