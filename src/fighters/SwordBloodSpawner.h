// SwordBloodSpawner: a weapon's hit detection. It sits on each weapon object, beside the weapon's
// collider. When that collider begins touching something it tells scenery (a dull sound) from a body
// (blood and a flesh sound at every contact point) and deals one hit of `damage` to the body's
// health: a player's weapon hurts enemies only, an enemy's hurts the player and other enemies.
// When its wielder dies the weapon leaves the hand (Drop): a body of its own that falls and lies where
// it lands, hurting nobody.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "fighters/FighterHealth.h"

namespace rb {

class AudioEmitter;
class Collider;
class PhysicsBody;
class SceneObject;

class SwordBloodSpawner : public Behaviour {
  RB_BEHAVIOUR(SwordBloodSpawner)
 public:
  static constexpr double kBloodLifetime = 1.0;  // seconds each blood instance lives
  static constexpr float kAudioMinDistance = 5.0f;
  static constexpr float kAudioMaxDistance = 30.0f;

  // --- Fields (tags: see Behaviour.h) ---
  std::vector<TemplateRef> bloodEffectTemplates;  // BloodDecals templates, one drawn per contact point
  std::uint32_t aiLayer = 0;         // layer mask (bit n = layer n) of the bodies; everything else is scenery
  Ref<AudioEmitter> audioSource;     // plays both kinds of contact sound
  std::vector<ClipRef> otherSounds;  // scenery contacts
  std::vector<ClipRef> hitSounds;    // body contacts, one per contact point
  float damage = 10.0f;              // health points taken by one hit
  bool isPlayer = false;             // the player's weapon (hurts enemies) or an enemy's
  Ref<SceneObject> owner;            // the wielder, whose own contacts are ignored; the tree's top when empty
  float knockback = 40.0f;           // newton-seconds a blow at a usual swing speed gives the body it meets
  bool knockDown = false;            // heavy: a blow can put the fighter down for a moment
  float dropMass = 0.0f;             // kilograms once it leaves the dead hand; 0 stays with the body (fists)

  // The wielder died: the weapon, if it is showing and can leave the hand, falls from it. A loose copy
  // at the scene's top (a free body of the same shape and look, with the motion the weapon had) takes
  // its place, and the weapon in the hand hides with its hit collider off.
  void Drop();
  bool Dropped() const { return dropped; }
  SceneObject* LooseWeapon() const { return looseWeapon.Get(); }
  // Drops every showing weapon in a fighter's tree.
  static void DropAll(SceneObject& fighterRoot);

  // A swing's window opens (AttackEvent): the fighters it has met are forgotten. Within one swing each
  // fighter stops the blade once and takes damage once, however often the blade touches its limbs and body;
  // the swing ends when the window is seen shut.
  void NewSwing();

  void OnFirstFrame() override;
  void OnContactBegin(const Contact& contact) override;
  void OnAfterFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void PlayClip(const std::vector<ClipRef>& clips);
  void DealDamage(SceneObject& hit, const glm::vec3& point);
  Blow MakeBlow(const SceneObject& hit, const glm::vec3& point) const;
  void StopAtLimb(SceneObject& fighter, PhysicsBody& limb, const glm::vec3& point);
  // True the first time `fighter` is put on `met` this swing (always, outside a swing).
  bool FirstThisSwing(std::vector<Ref<SceneObject>>& met, SceneObject& fighter) const;
  bool swinging = false;                        // a window AttackEvent opened is open
  static constexpr std::size_t kSwingRoom = 8;  // fighters one swing is expected to meet
  std::vector<Ref<SceneObject>> stoppedBy;      // this swing: fighters whose body or limb stopped the blade
  std::vector<Ref<SceneObject>> hurt;           // this swing: fighters it dealt damage to
  Ref<Collider> blade;
  glm::vec3 bladeVelocity{0.0f};  // world metres per second over the last frame
  glm::vec3 lastPosition{0.0f};
  bool hasLastPosition = false;
  bool dropped = false;
  Ref<SceneObject> looseWeapon;
};

}  // namespace rb
