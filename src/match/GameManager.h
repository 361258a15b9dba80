// GameManager: runs one match in a level scene, from the countdown to the win or lose panel.
//
// Sections: the scene records · the manager (configuration and run-time fields in their fixed
// order, the operations other behaviours call, the engine hooks).
//
// At creation it places the player's fighter for the saved skin and hands it the touch controls; at
// its first frame it places the line-up for the player's level and starts the countdown; when the
// countdown ends every fighter gets gameStarted and the clock runs. Healths report deaths here, the
// player's weapon hits add to the damage total. The first report that ends the match decides it:
// win or lose, 3 s of game time later the panel shows, an interstitial is asked for, and a win pays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"

namespace rb {

class SceneObject;
class TextLabel;
class AudioEmitter;
class Button;
class Joystick;
class LevelUpManager;

// One player fighter template per skin; entry 0 is the fallback model.
struct PlayerSkinTemplate {
  std::string skinId;     // the skin shop's id, compared exactly
  TemplateRef template_;  // the fighter: RagdollRigidbodyController, PlayerHP, weapon sets
};

// The enemies of one player level: template i is placed at spawn point i.
struct LevelEnemies {
  std::int32_t level = 0;
  std::vector<TemplateRef> enemyTemplates;
  std::vector<Ref<SceneObject>> enemySpawnPoints;  // their transforms
};

class GameManager : public Behaviour {
  RB_BEHAVIOUR(GameManager)
 public:
  static constexpr double kEndPanelDelay = 3.0;    // game seconds from the deciding death to the panel
  static constexpr std::int32_t kWinPoints = 100;  // level points per win

  // --- Fields (tags: see Behaviour.h) ---
  std::vector<PlayerSkinTemplate> playerSkins;  // scene; at least one entry
  Ref<SceneObject> playerSpawnPoint;            // scene; its world position and rotation
  Ref<TextLabel> timerText;                     // scene; the countdown's whole seconds
  float timer = 3.0f;                           // scene; countdown left, runs to 0 and below
  Ref<SceneObject> timerPanel;                  // scene
  Ref<SceneObject> secondPanel;                 // scene; the match clock panel
  Ref<TextLabel> secondText;                    // scene; the clock, "mm:ss"
  Ref<AudioEmitter> audioTimer;                 // scene; the countdown tick
  bool gameStarted = false;                     // run time; the match runs (the clock advances)
  float gameSeconds = 0.0f;                     // run time; match time since the countdown ended
  bool countdownFinished = false;               // run time
  Ref<SceneObject> panelWin;                    // scene
  Ref<SceneObject> panelLose;                   // scene
  std::int32_t enemiesAlive = 0;                // run time; enemies still counted alive
  Ref<TextLabel> timerTextWin;                  // scene; the final match time on the win panel
  float moneyaddWin = 0.0f;                     // scene; the win's money before rounding
  Ref<TextLabel> moneyTextWin;                  // scene; "+reward"
  Ref<TextLabel> damageWinText;                 // scene; playerDamage
  std::int32_t playerDamage = 0;                // run time; the player's weapon damage this match
  Ref<SceneObject> musicManager;                // scene; on plays the music, off stops it
  Ref<SceneObject> winFX;                       // scene; shown as the win sequence starts
  std::int32_t prevTimerInt = -1;               // run time; the last countdown number that ticked
  Ref<TextLabel> winPointsText;                 // scene, optional; "+100"
  Ref<LevelUpManager> levelUpManager;           // scene, optional; level source, points receiver
  std::int32_t money = 0;                       // run time; the saved money as this manager knows it
  Ref<SceneObject> doubleRewardButton;          // scene, optional
  std::int32_t winReward = 0;                   // run time; the rounded reward of this win
  Ref<SceneObject> mobileUI;                    // scene; the touch controls, shown on mobile only
  Ref<Joystick> joystick;                       // scene; handed to the player's fighter
  Ref<Button> attackButton;                     // scene; handed to the player's fighter
  Ref<Button> blockButton;                      // scene; handed to the player's fighter
  bool isMobile = false;                        // scene at creation, the device's from the first frame
  bool doubleRewardGiven = false;               // run time
  std::vector<LevelEnemies> enemiesPerLevel;    // scene; one line-up per player level

  // --- Called by other behaviours (healths, hit detection, buttons, the advertisement service) ---
  void EnemyDied();                   // one enemy fewer; the last one wins the match
  void PlayerDied();                  // loses the match
  void AddPlayerDamage(float value);  // whole points, the fraction dropped
  // Hears `fighter`'s health: its death ends or counts toward the end of the match, and the player's
  // blows on it add to the damage total. The manager does this for every fighter it places.
  void Watch(SceneObject& fighter);
  void SetGameStartedForAll(bool value);
  void GiveWinMoney(std::int32_t amount);
  void OnDoubleRewardButton();
  void OnRewardedDouble();
  void UpdateWinRewardText();

  // True once a death has decided the match; later reports change nothing.
  bool MatchEnded() const { return matchEnded; }
  // The fighter placed at creation (null when no template could be placed).
  SceneObject* PlayerFighter() const { return player.Get(); }

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void CheckReferences() const;
  void PlacePlayer();
  void PlaceLineUp(std::int32_t playerLevel);
  void StartMatch();
  void EndMatch();
  Sequence WinSequence();
  Sequence LoseSequence();
  void FreeCursor();
  void ShowPanelAndAskForInterstitial(SceneObject* panel);

  bool matchEnded = false;
  double matchClock = 0.0;  // the match time summed in double, so a long match keeps whole seconds exact
  Ref<SceneObject> player;
  std::string placedSkin;  // the id of the skin whose template was placed, for Describe
};

}  // namespace rb
