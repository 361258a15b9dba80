// RagdollEnemyAI: drives one enemy fighter in a free-for-all. It picks a target at random among the
// player and every other enemy, walks straight at it, and swings whenever it is in reach and its
// cooldown has passed. It picks again when the target dies or after 30 s of chasing it in vain.
// It sits on the root of every enemy template, beside the body, AiHP and the tag "Ai".
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class Animator;
class PhysicsBody;
class RagdollRig;
class SceneObject;

class RagdollEnemyAI final : public Behaviour {
  RB_BEHAVIOUR(RagdollEnemyAI)
 public:
  static constexpr int kAttackVariants = 4;         // each weapon's float parameter picks one of these
  static constexpr float kAnimatorOffDelay = 2.5f;  // seconds after death before the rig's animator stops
  static constexpr float kFallCrossFade = 0.12f;    // seconds of the cross-fade into "Fall" at death

  // --- Fields (tags: see Behaviour.h) ---
  float walkSpeed = 2.0f;                       // scene; units per second while chasing
  float rotationSpeed = 10.0f;                  // scene; times the frame time = the turn's interpolation fraction
  float attackDistance = 2.0f;                  // scene; ground distance at or below which it stops and attacks
  float attackCooldown = 1.5f;                  // scene
  Ref<Animator> animator;                       // scene; the one on this object when left empty
  Ref<RagdollRig> ragdollRig;                   // scene; the one on this object when left empty
  Ref<PhysicsBody> rb;                          // first frame: the body on this object
  Ref<SceneObject> currentTarget;               // run time; the fighter chased or attacked (its transform is used)
  glm::vec3 moveDirection{0.0f};                // run time; unit, horizontal, toward the target while chasing
  float targetChaseTimer = 0.0f;                // run time; seconds chasing this target without reaching it
  static constexpr float maxChaseTime = 30.0f;  // the chase limit
  std::int32_t walkingHash = 0;                 // first frame: the id of "isWalking"
  std::int32_t walkForwardHash = 0;             // first frame: the id of "WalkForward"
  bool isWalking = false;                       // run time; true while chasing
  bool Sleep = true;                            // scene; death mode: limp (sleep) or falling
  bool gameStarted = false;                     // written only by the match manager
  bool isSword = false;                         // scene; weapon mode flags, fixed by the template
  bool isHand = false;
  bool isPitchforks = false;
  bool isAxe = false;
  float nextAttackTime = 0.0f;  // run time; game time before which no attack starts

  // The enemy's death (from AiHP).
  void Die();
  // Drops the target when it is `deadObj`; every enemy is asked at each fighter's death.
  void ClearTargetIfMatch(SceneObject* deadObj);

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnPhysicsStep() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void UpdateTarget();
  void UpdateAnimator();
  void ApplyMovement();
  bool IsTargetAlive(const SceneObject* target) const;
  void FireAttack();
  float TooCloseDistance() const;  // ground distance below which it backs off before it swings
};

}  // namespace rb
