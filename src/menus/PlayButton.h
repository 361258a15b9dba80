// PlayButton: the menu's level choice. A level button shows the loading panel and starts a 5 s wait of
// game time; then the start button appears and loads the chosen level. Escape quits from the menu,
// once nothing else (a dropdown, a dialog, the loading panel) took it as "back".
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class SceneObject;
class VideoPlayer;

class PlayButton : public Behaviour {
  RB_BEHAVIOUR(PlayButton)
 public:
  static constexpr double kLoadingSeconds = 5.0;  // game time between the choice and the start button
  static constexpr std::array<const char*, 4> kLevelScenes{"Game", "Game 2", "Game 3", "Game 4"};

  // --- Fields (tags: see Behaviour.h) ---
  Ref<SceneObject> panelLoading;   // scene; shown when a level is chosen
  Ref<SceneObject> textLoading;    // scene; hidden when the wait is over
  Ref<SceneObject> buttonStart;    // scene; shown when the wait is over, calls StartSelectedLevel
  Ref<VideoPlayer> videoPlayer;    // scene; stopped when the wait is over
  std::int32_t selectedLevel = 0;  // run time; the level chosen, 1 to 4
  // Optional: asked before Escape quits a desktop game from the bare menu. Without it, or on a touch
  // device (where Escape is the phone's back key), Escape quits at once.
  Ref<SceneObject> quitConfirmPanel;

  void LoadCurrentLevel(const std::string& level);  // an interstitial, then that scene at once
  // The four level buttons; each chooses `level` and starts the loading wait.
  void LoadLevel1(std::int32_t level);
  void LoadLevel2(std::int32_t level);
  void LoadLevel3(std::int32_t level);
  void LoadLevel4(std::int32_t level);
  void StartSelectedLevel();  // the scene of selectedLevel; nothing outside 1 to 4
  // Back out of the loading panel: the wait stops, the panel closes, no level stays chosen.
  void CancelLoading();

  void OnFirstFrame() override;
  void OnFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void ChooseLevel(std::int32_t level);
  Sequence LoadingWait();
};

}  // namespace rb
