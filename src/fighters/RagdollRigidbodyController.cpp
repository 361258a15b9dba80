#include "fighters/RagdollRigidbodyController.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "controls/Joystick.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/PointerRelay.h"
#include "fighters/AttackEvent.h"
#include "fighters/FighterMath.h"
#include "fighters/SwordBloodSpawner.h"
#include "platform/DeviceInfo.h"
#include "platform/RagdollRig.h"

namespace rb {

namespace {

struct WeaponRow {
  bool RagdollRigidbodyController::*flag;
  const char* variant;
  const char* trigger;
};

// The order in which one attack fires its weapons; the mace swings through the sword's trigger.
constexpr WeaponRow kWeaponRows[] = {
    {&RagdollRigidbodyController::isSword, "Sword", "AttackSword"},
    {&RagdollRigidbodyController::isHand, "Hand", "AttackHand"},
    {&RagdollRigidbodyController::isPitchforks, "Pitchforks", "AttackPitchforks"},
    {&RagdollRigidbodyController::isAxe, "Axe", "AttackAxe"},
    {&RagdollRigidbodyController::isMace, "Mace", "AttackSword"},
};

}  // namespace

void RagdollRigidbodyController::OnFirstFrame() {
  if (const DeviceInfo* device = GetEngine().Service<DeviceInfo>()) isMobile = device->IsMobile();
  rb = Object().GetComponent<PhysicsBody>();
  if (Camera* camera = Camera::FindMain(GetScene())) {
    cameraTransform = &camera->Object();
  } else {
    GetLog().Warningf("[RagdollRigidbodyController] {}: на сцене нет главной камеры, движение идёт по осям мира",
                      Object().Path());
  }
  if (!animator) animator = Object().GetComponent<Animator>();
  if (!ragdollRig) ragdollRig = Object().GetComponent<RagdollRig>();
  walkingHash = Animator::Hash("isWalking");
  // Only this controller turns the fighter; physics must never tip the body over.
  if (PhysicsBody* body = rb.Get()) body->SetFreezeRotation(true);

  if (!isMobile) return;
  if (Button* button = attackButton.Get()) button->OnClick().AddListener(*this, [this] { attackPressed = true; });
  if (Joystick* stick = joystick.Get())
    stick->OnJoystickDragged().AddListener(*this, [this](glm::vec2 input) { OnJoystickDragged(input); });
  if (Button* button = blockButton.Get()) {
    // The block button works while held, not by clicks.
    button->OnClick().RemoveRuntimeListeners();
    SceneObject& buttonObject = button->Object();
    PointerRelay* relay = buttonObject.GetComponent<PointerRelay>();
    if (!relay) relay = &buttonObject.AddComponent<PointerRelay>();
    relay->ClearEntries();
    Ref<RagdollRigidbodyController> self = this;  // the relay may outlive this fighter
    relay->AddEntry(PointerEventKind::Down, [self](const PointerEvent&) {
      if (auto* c = self.Get()) c->blockPressed = true;
    });
    relay->AddEntry(PointerEventKind::Up, [self](const PointerEvent&) {
      if (auto* c = self.Get()) c->blockPressed = false;
    });
  }
}

void RagdollRigidbodyController::OnFrame() {
  if (!gameStarted) return;
  // Floored: no walking and no attacks until the fighter stands again (a click meanwhile is dropped);
  // the block still follows its button, so that a release while down is not lost.
  const RagdollRig* rig = ragdollRig.Get();
  const bool down = rig && rig->IsKnockedDown();
  if (down) {
    isWalking = false;
    moveDirection = glm::vec3(0.0f);
    attackPressed = false;
  } else {
    HandleMovementInput();
  }
  UpdateAnimator();
  const double now = GetTime().GameTime();
  if (isMobile) {
    // A click during the cooldown stays latched and starts the attack once the cooldown is over.
    if (attackPressed && !down && now >= nextAttackTime) {
      attackPressed = false;
      nextAttackTime = static_cast<float>(now + attackCooldown);
      if (animator) FireAttack();
    }
    if (blockButton) SetBlock(blockPressed);
    return;
  }
  Input* input = GetEngine().Service<Input>();
  if (!input) return;
  // On a desktop a click during the cooldown is dropped.
  if (input->GetActionDown(InputAction::Attack) && !down && now >= nextAttackTime) {
    nextAttackTime = static_cast<float>(now + attackCooldown);
    if (animator) FireAttack();
  }
  if (input->GetActionDown(InputAction::Block)) SetBlock(true);
  if (input->GetActionUp(InputAction::Block) && !input->GetAction(InputAction::Block)) SetBlock(false);
}

void RagdollRigidbodyController::OnPhysicsStep() {
  if (!gameStarted) return;
  ApplyMovement();
}

void RagdollRigidbodyController::HandleMovementInput() {
  glm::vec2 input{0.0f};
  if (isMobile && joystick) {
    input = joystick->GetJoystickValue();
    if (fighter::IsZero(input)) {
      isWalking = false;
      moveDirection = glm::vec3(0.0f);
      return;
    }
  } else if (Input* in = GetEngine().Service<Input>()) {
    input = {in->GetAxis("Horizontal"), in->GetAxis("Vertical")};
  }

  glm::vec3 forward{0.0f, 0.0f, 1.0f};
  glm::vec3 right{-1.0f, 0.0f, 0.0f};
  if (SceneObject* camera = cameraTransform.Get()) {
    forward = camera->GetTransform().Forward();
    right = camera->GetTransform().Right();
  }
  forward = fighter::Flatten(forward);
  right = fighter::Flatten(right);
  moveDirection = forward * input.y + right * input.x;
  isWalking = glm::length(moveDirection) > kWalkThreshold;
  if (isWalking) {
    const float t = std::clamp(rotationSpeed * static_cast<float>(GetTime().DeltaTime()), 0.0f, 1.0f);
    fighter::TurnToward(Object(), moveDirection, t);
  }
}

void RagdollRigidbodyController::UpdateAnimator() {
  if (Animator* a = animator.Get()) a->SetBool(walkingHash, isWalking);
}

void RagdollRigidbodyController::ApplyMovement() {
  PhysicsBody* body = rb.Get();
  if (!body || !isWalking) return;  // not walking: the body coasts and friction slows it
  const glm::vec3 direction = fighter::NormalizedOrZero(moveDirection);
  const glm::vec3 velocity = body->Velocity();
  body->SetVelocity({direction.x * walkSpeed, velocity.y, direction.z * walkSpeed});
}

void RagdollRigidbodyController::SetBlock(bool blocking) {
  if (blocking && !isBlocking) blockRaisedAt = GetTime().GameTime();
  isBlocking = blocking;
  if (Animator* a = animator.Get()) a->SetBool("Block", blocking);
}

double RagdollRigidbodyController::BlockHeldFor() const {
  if (!isBlocking || blockRaisedAt < 0.0) return 1e9;
  return GetTime().GameTime() - blockRaisedAt;
}

void RagdollRigidbodyController::OnJoystickDragged(glm::vec2 input) {
  // A release stops the walk at once; any other value is read by the next frame.
  if (!fighter::IsZero(input)) return;
  isWalking = false;
  moveDirection = glm::vec3(0.0f);
}

void RagdollRigidbodyController::FireAttack() {
  Animator& a = *animator;
  for (const WeaponRow& row : kWeaponRows) {
    if (!(this->*row.flag)) continue;
    a.SetFloat(row.variant, static_cast<float>(GetRandom().Range(kAttackVariants)));
    a.SetTrigger(row.trigger);
  }
}

void RagdollRigidbodyController::SetWeaponMode(bool sword, bool mace, bool hand, bool pitchforks, bool axe) {
  isSword = sword;
  isMace = mace;
  isHand = hand;
  isPitchforks = pitchforks;
  isAxe = axe;
}

void RagdollRigidbodyController::EquipSword() {
  SetWeaponMode(true, false, false, false, false);
  GetLog().Info("Equipped Sword");
}

void RagdollRigidbodyController::EquipHand() {
  SetWeaponMode(false, false, true, false, false);
  GetLog().Info("Equipped Hand");
}

void RagdollRigidbodyController::EquipPitchforks() {
  SetWeaponMode(false, false, false, true, false);
  GetLog().Info("Equipped Pitchforks");
}

void RagdollRigidbodyController::EquipAxe() {
  SetWeaponMode(false, false, false, false, true);
  GetLog().Info("Equipped Axe");
}

void RagdollRigidbodyController::EquipMace() { SetWeaponMode(false, true, false, false, false); }

void RagdollRigidbodyController::Die() {
  if (Animator* a = animator.Get()) a->SetTrigger("Death");
  if (RagdollRig* rig = ragdollRig.Get()) {
    rig->SetEnabled(true);  // a template may keep it off until now
    // Limp and fully physical; the rig also resets its override blends and stops its animator later.
    rig->SwitchToSleepMode();
  }
  // A swing cut off by the death would otherwise leave the weapons hurting.
  AttackEvent::DisarmFighter(Object());
  SwordBloodSpawner::DropAll(Object());  // the dead hand lets go
  SetEnabled(false);
}

void RagdollRigidbodyController::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["walkSpeed"] = walkSpeed;
  out["rotationSpeed"] = rotationSpeed;
  out["animator"] = DescribeRef(animator);
  out["ragdollRig"] = DescribeRef(ragdollRig);
  out["isWalking"] = isWalking;
  out["rb"] = DescribeRef(rb);
  out["cameraTransform"] = DescribeRef(cameraTransform);
  out["moveDirection"] = {moveDirection.x, moveDirection.y, moveDirection.z};
  out["gameStarted"] = gameStarted;
  out["walkingHash"] = walkingHash;
  out["isSword"] = isSword;
  out["isMace"] = isMace;
  out["isHand"] = isHand;
  out["isPitchforks"] = isPitchforks;
  out["isAxe"] = isAxe;
  out["nextAttackTime"] = nextAttackTime;
  out["attackCooldown"] = attackCooldown;
  out["isMobile"] = isMobile;
  out["joystick"] = DescribeRef(joystick);
  out["attackButton"] = DescribeRef(attackButton);
  out["attackPressed"] = attackPressed;
  out["blockButton"] = DescribeRef(blockButton);
  out["blockPressed"] = blockPressed;
  out["isBlocking"] = isBlocking;
}

}  // namespace rb
