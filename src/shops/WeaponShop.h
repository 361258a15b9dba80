// WeaponShop: the menu's weapon shop. Entries are bought with the wallet's money and equipped one at a
// time; both the owned set and the equipped id are saved, and the player's model reads the equipped
// id when a match starts. Entry 0 is the starting weapon: always owned, always free.
//
// Its object must also carry an AudioEmitter (the shop's sounds play on it).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "match/IdList.h"
#include "match/SavedKeys.h"
#include "shops/WeaponItemUI.h"

namespace rb {

class AudioEmitter;
class MoneyGame;
class SceneObject;

class WeaponShop : public Behaviour {
  RB_BEHAVIOUR(WeaponShop)
 public:
  static constexpr std::string_view PurchasedWeaponsKey = keys::kPurchasedWeapons.name;
  static constexpr std::string_view SelectedWeaponKey = keys::kSelectedWeapon.name;
  static constexpr double kNotEnoughMoneySeconds = 3.0;  // game time the refusal panel stays up

  // --- Fields (tags: see Behaviour.h) ---
  // Scene: every entry in display order; a null element is a hole in the list (reported, skipped).
  std::vector<std::shared_ptr<WeaponItemUI>> weaponItems;
  Ref<SceneObject> notEnoughMoneyPanel;  // scene, optional
  Ref<MoneyGame> moneyGame;              // scene; searched for when missing
  ClipRef purchaseSound;                 // scene
  ClipRef selectSound;                   // scene
  ClipRef notEnoughMoneySound;           // scene
  Ref<AudioEmitter> audioSource;         // the emitter on the shop's own object, found at creation
  std::string selectedWeaponId;          // the equipped weapon; "" when none
  IdList purchasedWeaponIds;             // owned ids, also ones no entry uses (they are kept)

  // True once the first frame found a wallet and set the shop up.
  bool Initialized() const { return initialized; }

  void OnCreate() override;
  void OnFirstFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void LoadShopState();
  void InitializeShopItems();
  void OnItemClicked(const std::shared_ptr<WeaponItemUI>& item);
  void UpdateItemVisuals(const std::shared_ptr<WeaponItemUI>& item);
  void SaveShopState();
  Sequence ShowNotEnoughMoneyPanel();
  void PlaySound(const ClipRef& clip);

  bool initialized = false;
  SequenceId panelSequence = 0;  // the running not-enough-money panel, 0 when none
};

}  // namespace rb
