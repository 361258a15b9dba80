// LevelHud: the level scene's screen: the countdown and the clock, the player's health, the enemies'
// bars, the level display, the win and lose panels and the touch controls. The menus add their part
// (AddLevelMenus: the pause menu, the panels' buttons, the music).
// Objects carry the names that tests, scenarios and the console address them by.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Ref.h"
#include "engine/core/Template.h"

namespace rb {

class AudioEmitter;
class Button;
class Image;
class Joystick;
class Scene;
class SceneObject;
class Slider;
class TextLabel;
class TouchField;

struct LevelHud {
  Ref<SceneObject> canvas;
  // Countdown and clock.
  Ref<SceneObject> timerPanel;   // "TimerPanel"
  Ref<TextLabel> timerText;      // "TimerText"
  Ref<AudioEmitter> audioTimer;  // on "TimerPanel": the tick
  Ref<SceneObject> secondPanel;  // "SecondPanel"
  Ref<TextLabel> secondText;     // "SecondText"
  // The player's health and level.
  Ref<TextLabel> hpText;         // "HPText"
  Ref<Image> hpBar;              // "HPBar"
  Ref<SceneObject> enemyBars;    // "EnemyHPPanelSpawn": parent of every enemy's bar
  TemplateRef enemyBarTemplate;  // "EnemyHPBar" with "HPTextEnemy" and "HPBarEnemy"
  Ref<TextLabel> levelText;      // "LevelText"
  Ref<Image> levelFill;          // "LevelFill"
  // Win and lose.
  Ref<SceneObject> panelWin;            // "PanelWin"
  Ref<TextLabel> timerTextWin;          // "TimerTextWin"
  Ref<TextLabel> moneyTextWin;          // "MoneyTextWin"
  Ref<TextLabel> damageWinText;         // "DamageWinText"
  Ref<TextLabel> winPointsText;         // "WinPointsText"
  Ref<SceneObject> doubleRewardButton;  // "DoubleRewardButton"
  Ref<SceneObject> winFX;               // "WinFX"
  Ref<SceneObject> panelLose;           // "PanelLose"
  // The menus add the pause button and menu with the camera's "SensivitySlider", and the panels' buttons
  // ("RestartButton", "MenuButton", "NextLevelButton") along the bottom of both panels.
  Ref<SceneObject> pauseMenu;   // "PauseMenu"
  Ref<Slider> sensivitySlider;  // "SensivitySlider"
  // Touch controls.
  Ref<SceneObject> mobileUI;   // "MobileUI", hidden until the match manager shows it on phones
  Ref<Joystick> joystick;      // "Joystick"
  Ref<Button> attackButton;    // "AttackButton"
  Ref<Button> blockButton;     // "BlockButton"
  Ref<Button> lockOnButton;    // "LockOnButton": the camera's lock-on, on and off
  Ref<TouchField> touchField;  // "TouchField"
  Ref<SceneObject> runField;   // "RunField"
};

// Localization keys of the level's texts (every one is in all six tables).
namespace hudkeys {
inline constexpr const char* kHealth = "hud.health";
inline constexpr const char* kLevel = "hud.level";
inline constexpr const char* kEnemies = "hud.enemies";
inline constexpr const char* kGetReady = "hud.getReady";
inline constexpr const char* kVictory = "hud.victory";
inline constexpr const char* kDefeat = "hud.defeat";
inline constexpr const char* kTime = "hud.time";
inline constexpr const char* kDamage = "hud.damage";
inline constexpr const char* kReward = "hud.reward";
inline constexpr const char* kLevelPoints = "hud.levelPoints";
inline constexpr const char* kDoubleReward = "hud.doubleReward";
inline constexpr const char* kAttack = "hud.attack";
inline constexpr const char* kBlock = "hud.block";
inline constexpr const char* kLockOn = "hud.lockOn";
inline constexpr const char* kDefeatHint = "hud.defeatHint";
}  // namespace hudkeys

// An enemy's health bar: a row with the children "HPTextEnemy" (its number) and "HPBarEnemy" (its fill),
// created under "EnemyHPPanelSpawn" by each enemy's health. Beside it "HPMarkEnemy", a disc in the enemy's
// own colour (its shirt, `mark`) ringed in its trim colour (`rim`), tells which bar belongs to whom.
TemplateRef EnemyHealthBarTemplate(const glm::vec4& mark = glm::vec4(1.0f), const glm::vec4& rim = glm::vec4(1.0f));

// Builds the HUD canvas in `scene`; the texts the game writes start as the scene shows them.
LevelHud BuildLevelHud(Scene& scene);

}  // namespace rb
