// FighterHealth: what PlayerHP and AiHP share, the one path every blow's damage takes. A weapon hands
// its blow to TakeBlow; the console calls TakeDamage straight away. Either way the health raises
// Damaged with what the hit did (after the fighter's own rules: blocking, the floor at 0), and Died
// once, when its death steps run. The match manager subscribes as it places the fighters; the hit
// reaction on the fighter's own object subscribes at its creation.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Signal.h"

namespace rb {

class SceneObject;

// One blow of a weapon as it lands.
struct Blow {
  SceneObject* attacker = nullptr;  // the wielder's root; null for the console
  std::string weapon;               // the weapon object's name ("Sword", "Axe"...), empty for the console
  float damage = 0.0f;              // as the weapon deals it
  bool fromPlayer = false;          // the player's weapon (counts toward the player's damage total)
  glm::vec3 point{0.0f};            // where it met the body
  glm::vec3 impulse{0.0f};          // the push given, newton-seconds, along the blade's motion
  bool knockDown = false;           // heavy enough to put the fighter on the ground for a moment
  bool bites = true;                // the wielder's blade stops in the body (false: it already did this swing)
  // The blade's base and tip in the frame of the wielder's weapon hand, when a weapon's contact dealt the
  // blow: the bite finds from them how far into its step the blade met the body.
  bool hasBlade = false;
  glm::vec3 bladeBase{0.0f};
  glm::vec3 bladeTip{0.0f};
};

// What one hit did, as Damaged reports it.
struct DamageReport {
  SceneObject& target;
  const Blow& blow;      // the console's hits carry a blow with no attacker
  float taken = 0.0f;    // health points it took off
  bool blocked = false;  // the fighter blocked (the damage was halved)
  bool killing = false;  // this hit ran the death steps
};

class FighterHealth : public Behaviour {
 public:
  // A weapon's blow: its damage lands through TakeDamage, and one "hit" trace record is written.
  void TakeBlow(const Blow& blow);
  // One hit of `damage` (the console's damage command takes this path too).
  virtual void TakeDamage(float damage) = 0;
  // True once the death steps have run; they never run twice.
  bool DeathHandled() const { return deathHandled; }

  Signal<const DamageReport&>& Damaged() { return damaged; }
  Signal<SceneObject&>& Died() { return died; }  // the dead fighter's root

 protected:
  // Called by TakeDamage after the health has changed and the death steps (if any) have run.
  void Report(float taken, bool blocked, bool killing);
  // The death steps both fighters share; false when they had already run.
  bool RunDeathSteps();
  bool deathHandled = false;

 private:
  Signal<const DamageReport&> damaged;
  Signal<SceneObject&> died;
  const Blow* landing = nullptr;  // the blow being taken, while TakeBlow runs
};

}  // namespace rb
