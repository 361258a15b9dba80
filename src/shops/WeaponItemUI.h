// WeaponItemUI: one entry of the weapon shop's list, configured in the menu scene.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Ref.h"

namespace rb {

class Button;
class SceneObject;
class TextLabel;

struct WeaponItemUI {
  std::string weaponId;                 // saved id; equals the weapon set's id on the player's model
  std::int32_t price = 0;               // 0 is free
  Ref<Button> itemButton;               // a click buys or equips
  Ref<TextLabel> priceText;             // shows the price while the weapon is for sale
  Ref<SceneObject> purchasedIndicator;  // owned, not equipped
  Ref<SceneObject> lockedIndicator;     // not owned
  Ref<SceneObject> selectedIndicator;   // equipped
  bool isPurchased = false;             // run time; the scene leaves it alone
};

}  // namespace rb
