// LoadLevel: the scene transitions the panels' buttons call. Each waits 0.5 s of real time (so it also
// finishes in a paused game), sets the platform's master volume back to full and loads its scene.
#pragma once

#include <string>

#include "engine/core/Behaviour.h"

namespace rb {

class LoadLevel : public Behaviour {
  RB_BEHAVIOUR(LoadLevel)
 public:
  static constexpr double kTransitionSeconds = 0.5;  // real time
  static constexpr const char* kMenuScene = "Menu";

  std::string nextLevel;  // run time; the scene given to the last LoadLevelNext

  void Restart();                                // time scale 1 at once, then reload the active scene
  void LoadLevelNext(const std::string& level);  // the named scene
  void ExitGame();                               // the menu
  void RestartDelet();                           // erase every saved key and save, then reload

  void Describe(nlohmann::json& out) const override;

 private:
  Sequence Loading();
  Sequence LoadingLevel();
  Sequence ExitMenu();
  Sequence DeleteSave();
  void RestoreVolume();
  void LoadScene(const std::string& name);
};

}  // namespace rb
