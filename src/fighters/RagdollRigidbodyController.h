// RagdollRigidbodyController: turns the player's input into the walking, turning, attacks and blocking
// of the player's fighter. It sits on the root of every player skin template, beside the fighter's
// physics body and PlayerHP.
//
// Two ways to drive it, chosen at its first frame from DeviceInfo: touch (the joystick and the attack
// and block buttons the match manager hands over) or desktop (the "Horizontal"/"Vertical" axes, the
// primary mouse button to attack, the secondary held to block). Nothing runs until gameStarted.
// The animations open and close the attack windows; this only starts them.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class Animator;
class Button;
class Joystick;
class PhysicsBody;
class RagdollRig;
class SceneObject;

class RagdollRigidbodyController : public Behaviour {
  RB_BEHAVIOUR(RagdollRigidbodyController)
 public:
  // Walking counts only past this much input (the length of the move direction).
  static constexpr float kWalkThreshold = 0.1f;
  // The number of attack variants each weapon's float parameter picks from.
  static constexpr int kAttackVariants = 4;

  // --- Fields (tags: see Behaviour.h) ---
  float walkSpeed = 2.0f;            // scene; units per second
  float rotationSpeed = 10.0f;       // scene; times the frame time = the turn's interpolation fraction
  Ref<Animator> animator;            // scene; the one on this object when left empty
  Ref<RagdollRig> ragdollRig;        // scene; the one on this object when left empty
  bool isWalking = false;            // scene, run time; mirrored into "isWalking" while the match runs
  Ref<PhysicsBody> rb;               // first frame: the body on this object
  Ref<SceneObject> cameraTransform;  // first frame: the main camera's object (its transform is used)
  glm::vec3 moveDirection{0.0f};     // run time; world space, y always 0, not normalized
  bool gameStarted = false;          // written only by the match manager
  std::int32_t walkingHash = 0;      // first frame: the id of "isWalking"
  bool isSword = false;              // weapon mode flags; the equip operations keep exactly one set
  bool isMace = false;
  bool isHand = false;
  bool isPitchforks = false;
  bool isAxe = false;
  float nextAttackTime = 0.0f;  // game time before which no attack starts
  float attackCooldown = 1.0f;  // scene; from one attack's start to the next's earliest start
  bool isMobile = false;        // the device's flag from the first frame on (wins over earlier writes)
  Ref<Joystick> joystick;       // set by the match manager
  Ref<Button> attackButton;     // set by the match manager
  bool attackPressed = false;   // latched by a click of the attack button, cleared when an attack starts
  Ref<Button> blockButton;      // set by the match manager
  bool blockPressed = false;    // held down by a pointer
  bool isBlocking = false;      // the block state; others read it through IsBlocking

  bool IsBlocking() const { return isBlocking; }
  // Game seconds since the guard went up (a large number while it is down).
  double BlockHeldFor() const;

  // Wired into the weapon sets' equip events: each sets its own mode and clears the other four.
  void EquipSword();
  void EquipHand();
  void EquipPitchforks();
  void EquipAxe();
  void EquipMace();

  // The fighter's death (from PlayerHP): death trigger, limp ragdoll, weapons disarmed, controller off.
  void Die();

  void OnFirstFrame() override;
  void OnFrame() override;
  void OnPhysicsStep() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void HandleMovementInput();
  void UpdateAnimator();
  void ApplyMovement();
  void SetBlock(bool isBlocking);
  void OnJoystickDragged(glm::vec2 input);
  void FireAttack();
  void SetWeaponMode(bool sword, bool mace, bool hand, bool pitchforks, bool axe);
  double blockRaisedAt = -1.0;  // game time the guard last went up
};

}  // namespace rb
