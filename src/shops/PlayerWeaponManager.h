// PlayerWeaponManager: on every player skin template. At the model's first frame it shows the objects
// of the weapon the shop saved as equipped, hides every other weapon, and fires that weapon's equip
// event, whose calls (wired in the template) give the fighter the weapon's attack style. It does not
// follow later changes of the saved choice: the next model created picks them up.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiEvent.h"
#include "match/SavedKeys.h"

namespace rb {

class SceneObject;

// One weapon the model can show.
struct PlayerWeaponSet {
  std::string weaponId;                         // the weapon shop's id for it, compared exactly
  std::vector<Ref<SceneObject>> weaponObjects;  // shown while it is equipped
  UiEvent<> onWeaponEquipped;                   // template-wired calls, fired when it is equipped
};

class PlayerWeaponManager : public Behaviour {
  RB_BEHAVIOUR(PlayerWeaponManager)
 public:
  static constexpr std::string_view SelectedWeaponKey = keys::kSelectedWeapon.name;

  std::vector<PlayerWeaponSet> availableWeapons;  // every weapon set of this model, possibly none

  void OnFirstFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void ApplyWeaponVisuals(const std::string& weaponIdToEquip);
  std::string equipped;  // the id applied at the first frame (for snapshots)
};

}  // namespace rb
