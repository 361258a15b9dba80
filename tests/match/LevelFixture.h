// A small level scene built in code: a GameManager with its labels, panels and spawn points, a
// LevelUpManager, the HUD names the healths look up, and plain fighter templates. Tests change
// `config` before Load() to shape the scene.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "controls/Joystick.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLabel.h"
#include "fighters/AiHP.h"
#include "fighters/PlayerHP.h"
#include "fighters/RagdollEnemyAI.h"
#include "fighters/RagdollRigidbodyController.h"
#include "match/GameManager.h"
#include "match/LevelUpManager.h"
#include "platform/AdService.h"
#include "platform/DeviceInfo.h"
#include "platform/PrefsStore.h"
#include "platform/RagdollRig.h"
#include "support/GamePlatform.h"

namespace rb::test {

inline std::vector<ClipRef> TestClips() { return {AudioClip::Tone("hit-a", 0.1), AudioClip::Tone("hit-b", 0.1)}; }

// Just the "Hit" trigger the healths set, so a test can see it.
inline std::shared_ptr<const AnimatorController> HitController() {
  // Parsed on the first call only; the fighters built afterwards share this one immutable
  // controller.
  static const auto controller =
      AnimatorController::FromJson(nlohmann::json::parse(R"({"parameters": [{"name": "Hit", "type": "trigger"}],
                                "layers": [{"name": "Base", "states": [{"name": "Idle"}]}]})"),
                                   "test", "test", [](std::string_view) { return nullptr; });
  return controller;
}

// The player's fighter: controller, health and animator on the root, tagged "Player".
inline TemplateRef PlayerTemplate(std::string name, float hp = 100.0f) {
  // Captures hp by value, so the builder does not depend on this call's parameter still being
  // alive when it runs.
  return MakeTemplate(name, [hp](SceneObject& root) {
    root.SetTag("Player");
    auto& controller = root.AddComponent<RagdollRigidbodyController>();
    root.AddComponent<Animator>(HitController());
    root.AddComponent<RagdollRig>();
    auto& emitter = root.AddComponent<AudioEmitter>();
    auto& health = root.AddComponent<PlayerHP>();
    // The health gets pointers to components on its own root, so the emitter and the controller
    // have to be added before it is wired up.
    health.audioSource = &emitter;
    health.hitSounds = TestClips();
    health.hP = hp;
    health.ragdollController = &controller;
  });
}

// An enemy's bar: the two named children the enemy health fills in.
inline TemplateRef EnemyBarTemplate() {
  // The children are found by name, so renaming either one cuts the enemy's health off from its
  // bar.
  return MakeTemplate("EnemyHPBar", [](SceneObject& root) {
    auto& scene = root.GetScene();
    scene.CreateObject("HPTextEnemy", &root).AddComponent<TextLabel>();
    scene.CreateObject("HPBarEnemy", &root).AddComponent<Image>();
  });
}

// Builds an enemy much like the player's fighter, but tagged "Ai" and carrying a bar template of
// its own. The tag is what a command such as "damage Ai 150" matches, and the template's name is
// what "damage Enemy1 30" matches.
inline TemplateRef EnemyTemplate(std::string name, float hp = 100.0f) {
  return MakeTemplate(name, [hp](SceneObject& root) {
    root.SetTag("Ai");
    auto& controller = root.AddComponent<RagdollEnemyAI>();
    root.AddComponent<Animator>(HitController());
    root.AddComponent<RagdollRig>();  // without one an enemy's Die does nothing at all
    auto& emitter = root.AddComponent<AudioEmitter>();
    auto& health = root.AddComponent<AiHP>();
    health.audioSource = &emitter;
    health.hitSounds = TestClips();
    health.hP = hp;
    health.ragdollController = &controller;
    health.hpBarObject = EnemyBarTemplate();
  });
}

// The choices Build reads while it creates the scene. A change made after Load has no effect until
// the scene is loaded again.
struct LevelConfig {
  std::vector<PlayerSkinTemplate> skins{{"knight", PlayerTemplate("Player")}};
  std::vector<LevelEnemies> lineUps;  // spawn points are filled in by the builder when left empty
  float moneyaddWin = 100.0f;
  bool levelUpManager = true;
  bool winPointsText = true;
  bool doubleRewardButton = true;
  bool sceneIsMobile = false;  // the manager's own isMobile at creation
  int enemySpawnPoints = 6;
  std::function<void(GameManager&)> tweak;  // last word on the manager's configuration
};

// Base fixture for tests that need a whole level. SetUp registers the scene builder, the test
// adjusts config, and Load runs Build, which fills in manager and levels. Both pointers belong to
// the scene and are replaced by the next Load, so a test must not keep copies of them across
// loads.
struct LevelFixture : ::testing::Test, GamePlatform {
  LevelConfig config;
  GameManager* manager = nullptr;
  LevelUpManager* levels = nullptr;

  // One simulated frame at 60 per second; a 3 s countdown therefore takes about 180 of them.
  static constexpr double kFrame = 1.0 / 60.0;

  void SetUp() override {
    Provide(kPrefs | kAds | kDevice | kInput);
    input->SetCursorLock(CursorLockMode::Locked);  // as the camera leaves it on a desktop
    // Sounds counts records from this in-memory trace, so it has to be switched on before anything
    // plays.
    engine.GetTrace().KeepInMemory(true);
    // Captures this and not a copy of config, so changes a test makes between SetUp and Load still
    // reach Build.
    engine.Scenes().Register("Level", [this](Scene& s) { Build(s); });
  }

  // One enemy line-up for `level`: one template per hit-point value.
  static LevelEnemies LineUp(int level, std::vector<float> hps) {
    // LineUp(1, {100, 50}) gives level 1 two templates, Enemy0 with 100 hit points and Enemy1 with
    // 50. Spawn points stay empty here, which tells Build to supply its own.
    LevelEnemies e;
    e.level = level;
    for (std::size_t i = 0; i < hps.size(); ++i)
      e.enemyTemplates.push_back(EnemyTemplate("Enemy" + std::to_string(i), hps[i]));
    return e;
  }

  // Creates the HUD, the optional level manager and the spawn points first and the GameManager
  // last, because the manager is handed pointers to all of them. The object names matter as well:
  // Obj, Active and Text find things by these strings.
  void Build(Scene& s) {
    auto& hud = s.CreateObject("HUD");
    auto label = [&](const char* name, SceneObject* parent) -> TextLabel& {
      return s.CreateObject(name, parent).AddComponent<TextLabel>();
    };
    auto& timerPanel = s.CreateObject("TimerPanel", &hud);
    auto& timerText = label("TimerText", &timerPanel);
    auto& secondPanel = s.CreateObject("SecondPanel", &hud);
    auto& secondText = label("SecondText", &secondPanel);
    auto& panelWin = s.CreateObject("PanelWin", &hud);
    auto& timerTextWin = label("TimerTextWin", &panelWin);
    auto& moneyTextWin = label("MoneyTextWin", &panelWin);
    auto& damageWinText = label("DamageWinText", &panelWin);
    auto& winPointsText = label("WinPointsText", &panelWin);
    // The button is in the scene whatever config says; doubleRewardButton only decides whether the
    // manager is given a pointer to it. The win points label works the same way.
    auto& doubleButton = s.CreateObject("DoubleRewardButton", &panelWin);
    doubleButton.AddComponent<Button>();
    // Both result panels start hidden, so a later Active("PanelWin") or Active("PanelLose") shows
    // that the match has ended that way.
    panelWin.SetActive(false);
    auto& panelLose = s.CreateObject("PanelLose", &hud);
    panelLose.SetActive(false);
    auto& winFX = s.CreateObject("WinFX", &hud);
    winFX.SetActive(false);
    auto& music = s.CreateObject("Music");
    music.SetActive(false);
    auto& mobileUI = s.CreateObject("MobileUI", &hud);
    auto& joystick = s.CreateObject("Joystick", &mobileUI).AddComponent<Joystick>();
    auto& attack = s.CreateObject("AttackButton", &mobileUI).AddComponent<Button>();
    auto& block = s.CreateObject("BlockButton", &mobileUI).AddComponent<Button>();
    mobileUI.SetActive(false);
    // The text and the 0.75 fill below are recognisable starting values, so a test can tell
    // whether a health has overwritten them.
    label("HPText", &hud).SetText("scene hp");
    s.CreateObject("HPBar", &hud).AddComponent<Image>().SetFillAmount(0.75f);
    s.CreateObject("EnemyHPPanelSpawn", &hud);
    auto& levelText = label("LevelText", &hud);
    auto& levelFill = s.CreateObject("LevelFill", &hud).AddComponent<Image>();

    if (config.levelUpManager) {
      levels = &s.CreateObject("LevelUpManager").AddComponent<LevelUpManager>();
      levels->levelText = &levelText;
      levels->levelFillImage = &levelFill;
    } else {
      // Cleared because an earlier Load in the same test may have left a pointer into a scene that
      // has been replaced.
      levels = nullptr;
    }

    auto& playerSpawn = s.CreateObject("PlayerSpawn");
    playerSpawn.GetTransform().SetPosition({1, 0, 2});
    std::vector<Ref<SceneObject>> spawns;
    for (int i = 0; i < config.enemySpawnPoints; ++i) {
      auto& p = s.CreateObject("EnemySpawn" + std::to_string(i));
      // Spreads the points along x in steps of 3 at z = 10: with the default six they run from x =
      // 0 to x = 15.
      p.GetTransform().SetPosition({static_cast<float>(3 * i), 0, 10});
      spawns.emplace_back(&p);
    }

    auto& gmObject = s.CreateObject("GameManager");
    auto& tick = gmObject.AddComponent<AudioEmitter>();
    tick.SetClip(AudioClip::Tone("tick", 0.05));
    auto& gm = gmObject.AddComponent<GameManager>();
    gm.playerSkins = config.skins;
    gm.playerSpawnPoint = &playerSpawn;
    gm.timerText = &timerText;
    gm.timerPanel = &timerPanel;
    gm.secondPanel = &secondPanel;
    gm.secondText = &secondText;
    gm.audioTimer = &tick;
    gm.panelWin = &panelWin;
    gm.panelLose = &panelLose;
    gm.timerTextWin = &timerTextWin;
    gm.moneyaddWin = config.moneyaddWin;
    gm.moneyTextWin = &moneyTextWin;
    gm.damageWinText = &damageWinText;
    gm.musicManager = &music;
    gm.winFX = &winFX;
    if (config.winPointsText) gm.winPointsText = &winPointsText;
    if (levels) gm.levelUpManager = levels;
    if (config.doubleRewardButton) gm.doubleRewardButton = &doubleButton;
    gm.mobileUI = &mobileUI;
    gm.joystick = &joystick;
    gm.attackButton = &attack;
    gm.blockButton = &block;
    gm.isMobile = config.sceneIsMobile;
    // The loop below fills in the manager's own list, so config.lineUps keeps its empty spawn
    // lists and can be used for another Load.
    gm.enemiesPerLevel = config.lineUps;
    for (auto& lineUp : gm.enemiesPerLevel)
      if (lineUp.enemySpawnPoints.empty()) lineUp.enemySpawnPoints = spawns;
    // Runs after every assignment above, so a tweak can override any of them, including the spawn
    // points just filled in.
    if (config.tweak) config.tweak(gm);
    manager = &gm;
  }

  // ASSERT_TRUE returns from the function it stands in, so Load has to return void.
  void Load() { ASSERT_TRUE(engine.Scenes().LoadNow("Level")); }
  Scene& S() { return *engine.CurrentScene(); }
  SceneObject* Obj(const char* name) { return S().FindAny(name); }
  // An object that does not exist counts as inactive, so a false result does not prove that the
  // name is right.
  bool Active(const char* name) { return Obj(name) && Obj(name)->ActiveSelf(); }
  // Unlike Active, this needs the object to exist and to carry a TextLabel, since both pointers
  // are dereferenced unchecked.
  std::string Text(const char* name) { return Obj(name)->GetComponent<TextLabel>()->Text(); }
  // Sounds played by the object at `path` since the engine started, from the trace.
  int Sounds(const std::string& path, const std::string& clip = "") {
    // An empty clip matches every sound of the object. The count never restarts within a test, so
    // compare it with an earlier count to see what one step played.
    int n = 0;
    for (const auto& r : engine.GetTrace().Records())
      if (r["type"] == "sound" && r["object"] == path && (clip.empty() || r["clip"] == clip)) ++n;
    return n;
  }
  int Ticks() { return Sounds("GameManager", "tick"); }
  bool CursorLocked() { return input->CursorLock() == CursorLockMode::Locked; }
  // Searches the scene anew on each call, so the result reflects the fighters present at that
  // moment.
  std::vector<AiHP*> Enemies() { return S().FindAll<AiHP>(); }
  PlayerHP* Player() { return S().FindFirst<PlayerHP>(); }
  // Runs the countdown (3 s by default) to the match's first frame.
  void RunCountdown() {
    // One frame always runs before the flag is read. Call Load first: the loop reads the manager
    // and ends only once it reports the countdown finished.
    engine.RunFrame(kFrame);
    while (!manager->countdownFinished) engine.RunFrame(kFrame);
  }
  void KillAllEnemies() {
    // Goes through TakeDamage, so each death takes the route of an ordinary hit. The amount always
    // exceeds what is left: an enemy at 100 takes 1100.
    for (auto* e : Enemies()) e->TakeDamage(e->hP + 1000.0f);
  }
};

}  // namespace rb::test
