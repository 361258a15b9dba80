// SkinItemUI: one entry of the skin shop's list, configured in the menu scene.
#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace rb {

class Button;
class SceneObject;

struct SkinItemUI {
  std::string skinId;                  // saved id; equals a player skin template's id in the levels
  Ref<Button> itemButton;              // selects an unlocked skin, or asks for the advertisement
  Ref<Button> rewardButton;            // the advertisement; shown only while locked
  Ref<SceneObject> lockedIndicator;    // locked
  Ref<SceneObject> selectedIndicator;  // selected
  bool isUnlocked = false;             // run time; the scene leaves it alone
};

}  // namespace rb
