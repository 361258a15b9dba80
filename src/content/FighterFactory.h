// FighterFactory: the fighter templates. Every fighter shares one anatomy: a root object (tag "Player" or
// "Ai", layer Player or Ai) with the walking body and its capsule, the skeleton and its animator, the
// attack events, the ragdoll rig, the controller and the health; limb meshes on the bone objects; weapon
// objects under "Hand.R" (blades along the hand's +Z) with a collider on the Weapon layer, off outside
// attack windows, and the hit detection.
//
// A player template carries all five weapon sets ("hands", "sword", "axe", "mace", "pitchforks"), each
// wired to the controller's matching equip operation; an enemy carries the one weapon of its kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "content/ContentData.h"
#include "engine/core/Template.h"
#include "engine/physics/Layers.h"

namespace rb {

class Engine;

namespace fighter {
inline constexpr float kCapsuleRadius = 0.3f;
inline constexpr float kCapsuleHeight = 1.8f;  // at scale 1
inline constexpr float kRootMass = 70.0f;
inline constexpr float kPlayerHP = 100.0f;
// Names of the weapon objects under "Hand.R".
inline constexpr const char* kFistObject = "Fist";
inline constexpr const char* kSwordObject = "Sword";
inline constexpr const char* kAxeObject = "Axe";
inline constexpr const char* kMaceObject = "Mace";
inline constexpr const char* kPitchforksObject = "Pitchforks";
// Bodies a weapon hurts: the player's hurt enemies; the enemies' hurt the player and each other. The
// limbs' layer counts as a body too, so striking a limb draws blood (the capsule takes the damage).
inline constexpr std::uint32_t kPlayerWeaponMask = Layers::Bit(Layers::kAi) | Layers::Bit(Layers::kRagdoll);
inline constexpr std::uint32_t kEnemyWeaponMask =
    Layers::Bit(Layers::kPlayer) | Layers::Bit(Layers::kAi) | Layers::Bit(Layers::kRagdoll);
}  // namespace fighter

struct FighterKit;

class FighterFactory {
 public:
  // `engine` gives the animation library (under the content's assets), the weapons' damage and the sound
  // bank; what is missing is left out (no animator controller, silent clips).
  explicit FighterFactory(Engine& engine);

  // The root is named "Player".
  TemplateRef Player(const SkinSpec& skin) const;
  TemplateRef Enemy(const EnemySpec& enemy, std::string name = "Enemy") const;

 private:
  std::shared_ptr<const FighterKit> kit;
};

}  // namespace rb
