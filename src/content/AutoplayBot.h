// AutoplayBot: plays the player's side for soak tests and demos. It only reads what a player could see
// (where the fighters are, whether one is winding up, which panel shows) and acts through the Input
// module as a device would: the "Horizontal"/"Vertical" axes walk the fighter at the nearest living
// enemy, the primary mouse button attacks in reach, the secondary one blocks while an enemy close by
// winds up. When a panel shows it clicks the panel's button through the UI to play on.
//
// It is an engine module: `autoplay on|off` switches it, RunAutoplay drives whole matches headless.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/EngineModule.h"
#include "engine/core/Ref.h"
#include "engine/input/InputBindings.h"

namespace rb {

class Engine;
class GameManager;
class LevelUpManager;
class Scene;
class SceneObject;

// How one match ended.
struct AutoplayMatch {
  std::string scene;
  std::uint64_t seed = 0;
  std::string result;    // "win", "loss" or "timeout"
  double seconds = 0.0;  // match time (game seconds since the countdown ended)
  int damage = 0;        // the player's damage total
  int enemies = 0;       // enemies placed
  int enemiesLeft = 0;   // enemies still alive at the end
  int playerLevel = 1;
};

class AutoplayBot : public EngineModule {
 public:
  static constexpr double kMatchLimit = 600.0;  // game seconds; a match still running then is a failure

  AutoplayBot();
  ~AutoplayBot() override;

  // The bot as the engine knows it (added, switched off, on first use).
  static AutoplayBot& Of(Engine& engine);
  static AutoplayBot* Find(Engine& engine);

  bool Enabled() const { return enabled; }
  void SetEnabled(bool value);  // off lets go of every axis and button it holds
  // On the panel: true presses "RestartButton" (stay on the scene), false "NextLevelButton" after a win
  // (when the panel offers it).
  bool stayOnScene = false;
  // Called once per finished match (a panel showed, or the limit passed).
  std::function<void(const AutoplayMatch&)> onMatchEnd;

  void BeginFrame(Engine& engine) override;

  // What the bot is doing, for the console.
  std::string Status() const;
  // Scenes loaded since the bot was added.
  int Loads() const { return loads; }

 private:
  enum class Phase { Idle, Fighting, Ended, Clicking, Stalled };
  struct Hands;  // the scripted device it plays through
  void Fight(Engine& engine, GameManager& manager);
  void Release();
  void FinishMatch(Scene& scene, GameManager& manager, const std::string& result);
  void ClickObject(SceneObject& object);
  void Steer(glm::vec2 value);
  void SceneLoaded(Scene& scene);

  bool enabled = false;
  bool wantRelease = false;
  std::unique_ptr<Hands> hands;
  Phase phase = Phase::Idle;
  Ref<GameManager> match;  // this scene's match manager, found when the scene loads
  Ref<LevelUpManager> levels;
  Ref<SceneObject> camera;                // the main camera: the axes are relative to it
  std::vector<Ref<SceneObject>> enemies;  // the line-up, taken when the match starts
  int loads = 0;
  int enemiesPlaced = 0;
  int playerLevel = 1;
  double nextClick = 0.0;  // game time of the next allowed attack click
  bool blockHeld = false;
  bool attackHeld = false;  // the primary button is down: released at the next frame
  Binding attackPress;      // what attackHeld holds: the attack binding, or the left button for a UI click
  Binding blockPress;
  bool clicked = false;
  double phaseStarted = -1.0;  // real time
  glm::vec2 stick{0.0f};       // where the bot holds the left stick
  glm::vec3 lastPosition{0.0f};
  double stuckFor = 0.0;
  double sidestepFor = 0.0;
  double backOffFor = 0.0;  // stepping back from a target too close to hit
  float sidestepSign = 1.0f;
};

struct AutoplayOptions {
  int matches = 1;
  std::uint64_t seed = 1;      // match i plays with seed + i
  std::string scene = "Game";  // the first scene; empty for "Game"
  bool stayOnScene = false;    // true when the command line named the scene
  double frameTime = 1.0 / 60.0;
  std::function<void(const std::string& line)> print;  // stdout when empty
};

// Plays `matches` matches with the bot and prints one line per match and the totals. 0 when every match
// ended with a win or a loss, 1 when one timed out (or the scene could not be played).
int RunAutoplay(Engine& engine, const AutoplayOptions& options);

// Registers `autoplay on|off` on the engine's console.
void RegisterAutoplayCommand(Engine& engine);

}  // namespace rb
