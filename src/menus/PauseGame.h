// PauseGame: opens and closes a level's pause menu (Escape or a button). Open: a free visible cursor,
// an interstitial request and game time frozen through TimeScaleService; closed: the cursor back to
// the game and time running again.
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class SceneObject;

class PauseGame : public Behaviour {
  RB_BEHAVIOUR(PauseGame)
 public:
  Ref<SceneObject> pauseMenu;  // scene; shown means paused

  void PauseGameControl();  // toggles the menu

  void OnFrame() override;
  void Describe(nlohmann::json& out) const override;
};

}  // namespace rb
