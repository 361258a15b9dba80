#include "content/AutoplayBot.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "content/FighterFactory.h"
#include "content/GameScenes.h"
#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Camera.h"
#include "engine/ui/LayoutRect.h"
#include "fighters/AiHP.h"
#include "fighters/PlayerHP.h"
#include "match/GameManager.h"
#include "match/LevelUpManager.h"

namespace rb {

namespace {

constexpr double kClickInterval = 1.05;   // game seconds: the fighter's attack cooldown, and a little
constexpr float kThreatDistance = 2.8f;   // an enemy winding up this close is blocked
constexpr double kThreatWindow = 0.4;     // of an attack clip: the wind-up before its blow lands
constexpr float kFacingToAttack = 40.0f;  // degrees off the target at most for a swing
constexpr double kStuckTime = 1.2;        // game seconds walking without getting anywhere
constexpr double kSidestepTime = 0.8;
constexpr float kTooClose = 0.5f;  // of the weapon's reach: inside this the blade sweeps past the body
constexpr double kBackOffTime = 0.5;
constexpr double kRetryClick = 3.0;  // real seconds before a panel click that loaded nothing is tried again

glm::vec3 Flat(glm::vec3 v) {
  v.y = 0.0f;
  float l = glm::length(v);
  return l > 1e-5f ? v / l : glm::vec3(0.0f);
}

// How far the fighter's weapon reaches, judged by which weapon shows in its hand.
float ReachOf(const SceneObject& player) {
  const SceneObject* hand = player.FindDescendant("Hand.R");
  if (!hand) return 1.2f;
  struct W {
    const char* name;
    float reach;
  };
  for (W w : {W{fighter::kSwordObject, 1.5f}, W{fighter::kAxeObject, 1.4f}, W{fighter::kMaceObject, 1.35f},
              W{fighter::kPitchforksObject, 1.8f}, W{fighter::kFistObject, 1.05f}})
    if (const SceneObject* o = hand->FindChild(w.name); o && o->ActiveSelf()) return w.reach;
  return 1.05f;
}

bool Alive(const SceneObject& fighter) {
  if (auto* h = fighter.GetComponent<AiHP>()) return h->hP > 0.0f;
  if (auto* h = fighter.GetComponent<PlayerHP>()) return h->hP > 0.0f;
  return false;
}

// An enemy whose upper body has just started an attack: the blow is still coming.
bool WindingUp(const SceneObject& enemy) {
  const Animator* a = enemy.GetComponent<Animator>();
  if (!a || !a->Enabled()) return false;
  for (int i = 0; i < a->LayerCount(); ++i) {
    Animator::LayerStatus s = a->Status(i);
    if (s.state.starts_with("Attack") && s.normalizedTime < kThreatWindow) return true;
  }
  return false;
}

bool Shown(const Ref<SceneObject>& object) { return object && object->ActiveInHierarchy(); }

SceneObject* ActiveButton(SceneObject* panel, const char* buttonName) {
  if (!panel) return nullptr;
  SceneObject* button = panel->FindDescendant(buttonName);
  return button && button->ActiveInHierarchy() ? button : nullptr;
}

}  // namespace

struct AutoplayBot::Hands {
  explicit Hands(Input& input) : input(input), script(input) {}
  Input& input;
  ScriptedInput script;
};

AutoplayBot::AutoplayBot() = default;
AutoplayBot::~AutoplayBot() = default;

AutoplayBot& AutoplayBot::Of(Engine& engine) {
  if (AutoplayBot* bot = Find(engine)) return *bot;
  AutoplayBot& bot = engine.AddModule<AutoplayBot>(std::make_shared<AutoplayBot>());
  // The bot and the engine's scene manager live and die together.
  engine.Scenes().OnLoaded([&bot](Scene& scene) { bot.SceneLoaded(scene); });
  if (Scene* current = engine.CurrentScene()) bot.SceneLoaded(*current);
  return bot;
}

// Looked up once per scene, not every frame: a whole-scene search costs more than the bot's play.
void AutoplayBot::SceneLoaded(Scene& scene) {
  ++loads;
  match = scene.FindFirst<GameManager>();
  levels = scene.FindFirst<LevelUpManager>();
  Camera* main = Camera::FindMain(scene);
  camera = main ? &main->Object() : nullptr;
  enemies.clear();
  phase = Phase::Idle;
  wantRelease = true;
}

AutoplayBot* AutoplayBot::Find(Engine& engine) { return engine.Service<AutoplayBot>(); }

void AutoplayBot::SetEnabled(bool value) {
  if (enabled == value) return;
  enabled = value;
  phase = Phase::Idle;
  wantRelease = !value;
}

std::string AutoplayBot::Status() const {
  static constexpr const char* kPhases[] = {"waiting for a match", "fighting", "waiting for the panel",
                                            "pressing the panel's button", "restarting a stalled match"};
  if (!enabled) return "autoplay is off";
  return fmt::format("autoplay is on: {}", kPhases[static_cast<int>(phase)]);
}

void AutoplayBot::Release() {
  if (!hands) return;
  Steer(glm::vec2(0.0f));
  if (attackHeld) hands->script.Release(attackPress);
  if (blockHeld) hands->script.Release(blockPress);
  attackHeld = blockHeld = false;
}

void AutoplayBot::BeginFrame(Engine& engine) {
  Input* input = engine.Service<Input>();
  if (!input) return;
  if (!hands || &hands->input != input) hands = std::make_unique<Hands>(*input);
  if (wantRelease) {
    Release();
    wantRelease = false;
  }
  if (!enabled) return;
  // A click is a press in one frame and the release in the next.
  if (attackHeld) {
    hands->script.Release(attackPress);
    attackHeld = false;
  }
  Scene* current = engine.CurrentScene();
  GameManager* manager = match.Get();
  if (!current || !manager) return;
  const double real = engine.GetTime().RealTime();

  switch (phase) {
    case Phase::Idle:
      if (manager->countdownFinished) {
        enemiesPlaced = manager->enemiesAlive;
        playerLevel = levels ? levels->curentLevel : 1;
        enemies.clear();
        for (SceneObject* e : current->FindAllWithTag("Ai")) enemies.push_back(e);
        phase = manager->MatchEnded() ? Phase::Ended : Phase::Fighting;
        stuckFor = sidestepFor = backOffFor = 0.0;
      }
      break;
    case Phase::Fighting:
      if (manager->MatchEnded()) {
        Release();
        phase = Phase::Ended;
      } else if (manager->gameSeconds >= kMatchLimit) {
        Release();
        FinishMatch(*current, *manager, "timeout");
        // Out through the pause menu's restart, as a player would.
        if (Binding pause = hands->input.Bindings().Get(InputAction::Pause, BindingDevice::KeyboardMouse);
            pause.source == Binding::Source::Key)
          hands->script.TapKey(pause.key);
        else
          hands->script.TapKey(Key::Escape);
        phase = Phase::Stalled;
        phaseStarted = real;
        clicked = false;
      } else {
        Fight(engine, *manager);
      }
      break;
    case Phase::Ended: {
      // The panel shows 3 s after the deciding death; an advertisement may hold the game a while longer.
      bool won = Shown(manager->panelWin);
      bool lost = Shown(manager->panelLose);
      if ((won || lost) && !engine.GetTime().Held()) {
        FinishMatch(*current, *manager, won ? "win" : "loss");
        phase = Phase::Clicking;
        phaseStarted = -1.0;
      }
      break;
    }
    case Phase::Clicking: {
      if (engine.GetTime().Held()) break;  // an advertisement is up: its panel covers ours
      if (phaseStarted >= 0.0 && real - phaseStarted < kRetryClick) break;
      SceneObject* panel = Shown(manager->panelWin) ? manager->panelWin.Get() : manager->panelLose.Get();
      SceneObject* button = nullptr;
      if (panel == manager->panelWin.Get() && !stayOnScene) button = ActiveButton(panel, "NextLevelButton");
      if (!button) button = ActiveButton(panel, "RestartButton");
      if (button) ClickObject(*button);
      phaseStarted = real;
      break;
    }
    case Phase::Stalled: {
      if (SceneObject* menu = current->Find("PauseMenu"))
        if (SceneObject* restart = menu->FindDescendant("RestartButton"); restart && restart->ActiveInHierarchy()) {
          if (phaseStarted >= 0.0 && real - phaseStarted < kRetryClick && clicked) break;
          ClickObject(*restart);
          clicked = true;
          phaseStarted = real;
          break;
        }
      // No pause menu in this scene: reload it through the scene manager instead.
      if (real - phaseStarted > kRetryClick) {
        engine.Scenes().Load(current->Name());
        phaseStarted = real;
      }
      break;
    }
  }
}

// The left stick: it holds its value until moved again, and feeds "Horizontal" and "Vertical".
void AutoplayBot::Steer(glm::vec2 value) {
  if (value == stick) return;
  stick = value;
  hands->script.SetStick(0, value);
}

void AutoplayBot::ClickObject(SceneObject& object) {
  const LayoutRect* rect = object.GetComponent<LayoutRect>();
  if (!rect) return;
  hands->script.PlaceMouse(rect->ScreenCenter());
  attackPress = Binding::OfMouse(0);
  hands->script.Press(attackPress);
  attackHeld = true;  // released at the next frame
}

void AutoplayBot::Fight(Engine& engine, GameManager& manager) {
  SceneObject* player = manager.PlayerFighter();
  if (!player || !Alive(*player)) {
    Release();
    return;
  }
  const glm::vec3 at = player->GetTransform().Position();
  SceneObject* target = nullptr;
  float best = 1e9f;
  bool threat = false;
  for (const Ref<SceneObject>& ref : enemies) {
    SceneObject* enemy = ref.Get();
    if (!enemy || !Alive(*enemy)) continue;
    glm::vec3 d = enemy->GetTransform().Position() - at;
    d.y = 0.0f;
    float dist = glm::length(d);
    if (dist < best) {
      best = dist;
      target = enemy;
    }
    if (dist < kThreatDistance && WindingUp(*enemy)) threat = true;
  }

  // Block while a blow is coming, let go once it has passed.
  if (threat != blockHeld) {
    // The player's own block binding, so the bot fights on whatever keys the player chose.
    if (threat) {
      blockPress = hands->input.Bindings().Get(InputAction::Block, BindingDevice::KeyboardMouse);
      hands->script.Press(blockPress);
    } else {
      hands->script.Release(blockPress);
    }
    blockHeld = threat;
  }
  if (!target) {
    Steer(glm::vec2(0.0f));
    return;
  }

  const double now = engine.GetTime().GameTime();
  const double dt = engine.GetTime().FrameDeltaTime();
  const glm::vec3 toward = Flat(target->GetTransform().Position() - at);
  const glm::vec3 facing = Flat(player->GetTransform().Forward());
  const float off = glm::degrees(std::acos(std::clamp(glm::dot(toward, facing), -1.0f, 1.0f)));
  const float reach = ReachOf(*player);

  glm::vec3 want(0.0f);
  if (best > reach * 0.85f || off > 30.0f) want = toward;
  // Pressed against its target (a body that got up at its feet), the weapon reaches past it: step back.
  if (best < reach * kTooClose) backOffFor = kBackOffTime;
  if (backOffFor > 0.0) {
    backOffFor -= dt;
    want = -toward;
  }
  // Walking into something that does not give way: step aside for a moment.
  if (glm::length(want) > 0.0f) {
    float moved = glm::length(glm::vec2(at.x - lastPosition.x, at.z - lastPosition.z));
    stuckFor = moved < 0.5f * 2.0f * static_cast<float>(dt) ? stuckFor + dt : 0.0;
    if (stuckFor > kStuckTime) {
      sidestepFor = kSidestepTime;
      stuckFor = 0.0;
      sidestepSign = -sidestepSign;
    }
  }
  if (sidestepFor > 0.0) {
    sidestepFor -= dt;
    want = Flat(want + glm::cross(glm::vec3(0, 1, 0), toward) * (1.5f * sidestepSign));
  }
  lastPosition = at;

  // The axes are relative to the camera, as the player's fighter reads them.
  float x = 0.0f, y = 0.0f;
  if (SceneObject* eye = camera.Get(); eye && glm::length(want) > 0.0f) {
    glm::vec3 fwd = Flat(eye->GetTransform().Forward());
    glm::vec3 right = Flat(eye->GetTransform().Right());
    x = glm::dot(want, right);
    y = glm::dot(want, fwd);
    float len = std::sqrt(x * x + y * y);
    if (len > 1e-4f) {
      x /= len;
      y /= len;
    }
  }
  Steer({x, y});

  if (best <= reach * 1.1f && off < kFacingToAttack && now >= nextClick) {
    attackPress = hands->input.Bindings().Get(InputAction::Attack, BindingDevice::KeyboardMouse);
    hands->script.Press(attackPress);
    attackHeld = true;
    nextClick = now + kClickInterval;
  }
}

void AutoplayBot::FinishMatch(Scene& current, GameManager& manager, const std::string& result) {
  AutoplayMatch m;
  m.scene = current.Name();
  m.seed = current.GetEngine().GetRandom().Seed();
  m.result = result;
  m.seconds = manager.gameSeconds;
  m.damage = manager.playerDamage;
  m.enemies = enemiesPlaced;
  for (SceneObject* enemy : current.FindAllWithTag("Ai"))
    if (Alive(*enemy)) ++m.enemiesLeft;
  m.playerLevel = playerLevel;
  if (onMatchEnd) onMatchEnd(m);
}

// ---- whole runs ----------------------------------------------------------------------------------

namespace {

std::string FormatMatch(int index, int total, const AutoplayMatch& m) {
  return fmt::format(
      "autoplay: match {}/{} scene=\"{}\" seed={} result={} duration={:.1f}s damage={} enemies={} left={} level={}",
      index, total, m.scene, m.seed, m.result, m.seconds, m.damage, m.enemies, m.enemiesLeft, m.playerLevel);
}

}  // namespace

int RunAutoplay(Engine& engine, const AutoplayOptions& options) {
  auto print = options.print ? options.print : [](const std::string& line) { std::printf("%s\n", line.c_str()); };
  const int matches = std::max(1, options.matches);
  const std::string first = options.scene.empty() ? kLevelScenes[0] : options.scene;
  if (!engine.Scenes().Has(first)) {
    print(fmt::format("autoplay: no scene named \"{}\"", first));
    return 1;
  }
  AutoplayBot& bot = AutoplayBot::Of(engine);
  bot.stayOnScene = options.stayOnScene;
  std::vector<AutoplayMatch> results;
  bot.onMatchEnd = [&](const AutoplayMatch& m) {
    results.push_back(m);
    print(FormatMatch(static_cast<int>(results.size()), matches, m));
  };
  bot.SetEnabled(true);

  const auto wallStart = std::chrono::steady_clock::now();
  // Every level scene that loads plays with its own seed, so any one match replays alone.
  std::uint64_t nextSeed = options.seed;
  engine.GetRandom().Seed(nextSeed++);
  engine.Scenes().LoadNow(first);
  int seen = bot.Loads();
  // A match that neither ends nor times out (a bot stuck on a panel) must not hang the run either.
  const long long frameLimit =
      static_cast<long long>((AutoplayBot::kMatchLimit + 120.0) / options.frameTime) * static_cast<long long>(matches);
  long long frames = 0;
  bool stalled = false;
  while (static_cast<int>(results.size()) < matches && !engine.QuitRequested()) {
    engine.RunFrame(options.frameTime);
    if (++frames > frameLimit) {
      stalled = true;
      break;
    }
    if (bot.Loads() != seen) {
      seen = bot.Loads();
      engine.GetRandom().Seed(nextSeed++);
    }
  }
  bot.SetEnabled(false);
  bot.onMatchEnd = nullptr;
  engine.RunFrame(options.frameTime);  // lets go of whatever the bot held

  int wins = 0, losses = 0, timeouts = 0;
  double played = 0.0;
  for (const AutoplayMatch& m : results) {
    if (m.result == "win")
      ++wins;
    else if (m.result == "loss")
      ++losses;
    else
      ++timeouts;
    played += m.seconds;
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  print(fmt::format("autoplay: {} matches: {} wins, {} losses, {} timeouts; {:.0f} s of play in {:.1f} s",
                    results.size(), wins, losses, timeouts, played, wall));
  if (stalled) print(fmt::format("autoplay: stopped after {} frames without finishing {} matches", frames, matches));
  return (timeouts == 0 && !stalled && static_cast<int>(results.size()) == matches) ? 0 : 1;
}

void RegisterAutoplayCommand(Engine& engine) {
  engine.GetConsole().Register(
      "autoplay", {{"STATE", ArgKind::String, true}},
      "autoplay on|off: a bot plays the player's side through the input (no argument: what it is doing)",
      [&engine](const ConsoleArgs& args) -> ConsoleResult {
        if (!args.Has(0)) {
          AutoplayBot* bot = AutoplayBot::Find(engine);
          return {true, bot ? bot->Status() : "autoplay is off"};
        }
        const std::string& state = args.Str(0);
        if (state != "on" && state != "off") return {false, "STATE must be on or off, not '" + state + "'"};
        AutoplayBot& bot = AutoplayBot::Of(engine);
        bot.SetEnabled(state == "on");
        return {true, bot.Status()};
      });
}

}  // namespace rb
