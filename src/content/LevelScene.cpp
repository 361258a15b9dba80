/*
 * Turns a level's scene name into a playable stage. BuildLevelScene builds the arena first,
 * because the camera is placed from the player's spawn point and the line-ups are paired with the
 * enemy spawn points. The HUD follows, and its widgets are handed to the orbit camera, the
 * level-up manager and the match manager. The menus are added once these stand in the scene. The
 * pieces are gathered in one LevelSceneParts, which is passed to the context's hooks at the very
 * end.
 */
#include "content/LevelScene.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>

#include "content/ContentContext.h"
#include "content/FighterFactory.h"
#include "content/GameScenes.h"
#include "content/LevelMenus.h"
#include "controls/CameraOcclusionFade.h"
#include "controls/RagdollThirdPersonCamera.h"
#include "engine/audio/AudioListener.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "match/GameManager.h"
#include "match/LevelUpManager.h"
#include "platform/CameraShake.h"

namespace rb {

namespace {

constexpr float kCameraDistance = 5.0f;
constexpr float kCameraPitch = 16.0f;  // degrees down

SceneObject& BuildCamera(Scene& scene, const ArenaLayout& arena) {
  SceneObject& cam = scene.CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  // Behind the player's start, looking down a little at where the orbit camera will focus: it takes its
  // first angles from this pose.
  glm::vec3 focus(0.0f, 2.0f, 0.0f);
  // Kept when the arena has no player spawn: the camera then stands at about (0, 3.38, -4.81) and
  // looks along +z.
  glm::vec3 back(0.0f, 0.0f, -1.0f);
  if (SceneObject* spawn = arena.playerSpawn.Get()) {
    focus += spawn->GetTransform().Position();
    back = -spawn->GetTransform().Forward();
  }
  const float pitch = glm::radians(kCameraPitch);
  // Splitting the distance by the pitch keeps the camera 5 from the focus: 5 * cos 16 is about
  // 4.81 back and 5 * sin 16 about 1.38 up, so over a spawn at ground level it hangs at a height
  // of 3.38. This holds while the spawn's forward is level.
  glm::vec3 at =
      focus + back * (kCameraDistance * std::cos(pitch)) + glm::vec3(0, kCameraDistance * std::sin(pitch), 0);
  cam.GetTransform().SetPositionAndRotation(at, LookRotation(focus - at));
  Camera& camera = cam.AddComponent<Camera>();
  camera.SetClearColour(glm::vec4(arena.skyColour, 1.0f));
  camera.SetFieldOfView(55.0f);
  camera.SetMain(true);
  cam.AddComponent<AudioListener>();
  return cam;
}

// The line-ups for every player level; one template per enemy kind and slot, so each placed enemy is
// named after its slot ("Enemy 1" ... "Enemy 6") whatever its kind.
std::vector<LevelEnemies> LineUps(const ContentData& data, const FighterFactory& factory, const ArenaLayout& arena) {
  // Shared by all the line-ups: an enemy that stands in the first slot at several player levels is
  // made once, while the same enemy in the first two slots gives two templates, since "Enemy 1"
  // and "Enemy 2" differ.
  std::map<std::pair<std::string, std::size_t>, TemplateRef> templates;
  std::vector<LevelEnemies> out;
  for (const LineUpSpec& spec : data.lineUps) {
    LevelEnemies entry;
    entry.level = spec.level;
    for (std::size_t i = 0; i < spec.enemies.size(); ++i) {
      const EnemySpec* enemy = data.FindEnemy(spec.enemies[i]);
      if (!enemy) continue;  // the data loader refuses unknown ids
      TemplateRef& tpl = templates[{enemy->id, i}];
      if (!tpl) tpl = factory.Enemy(*enemy, fmt::format("Enemy {}", i + 1));
      entry.enemyTemplates.push_back(tpl);
      // The two lists grow in step until the arena runs out of points; with eight points, a ninth
      // enemy gets a template but no point.
      if (i < arena.enemySpawns.size()) entry.enemySpawnPoints.push_back(arena.enemySpawns[i]);
    }
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace

void BuildLevelScene(Scene& scene) {
  Engine& engine = scene.GetEngine();
  ContentContext* context = ContentContext::Find(engine);
  if (!context) {
    engine.GetLog().Errorf("level scene \"{}\": no content installed (ContentContext); building an empty stage",
                           scene.Name());
    scene.CreateObject("Main Camera").SetTag("MainCamera");
    return;
  }
  LevelSceneParts parts;
  parts.arena = BuildArenaFor(scene, scene.Name());
  SceneObject& cam = BuildCamera(scene, parts.arena);
  parts.camera = &cam;
  parts.hud = BuildLevelHud(scene);
  LevelHud& hud = parts.hud;

  auto& orbit = cam.AddComponent<RagdollThirdPersonCamera>();
  // These repeat the pose BuildCamera chose, 5 away from a focus 2 above the spawn; change them
  // together, or the view jumps at the start.
  orbit.distance = kCameraDistance;
  orbit.height = 2.0f;
  orbit.touchField = hud.touchField;
  parts.orbit = &orbit;
  cam.AddComponent<CameraOcclusionFade>().orbit = &orbit;
  orbit.shake = &cam.AddComponent<CameraShake>();
  if (Button* lockOn = hud.lockOnButton.Get()) {
    // The listener looks the camera up on each click, so a click after the camera is gone does
    // nothing.
    Ref<RagdollThirdPersonCamera> camera = &orbit;
    lockOn->OnClick().AddPersistentListener([camera] {
      if (RagdollThirdPersonCamera* c = camera.Get()) c->ToggleLockOn();
    });
  }

  SceneObject& levelObject = scene.CreateObject("LevelUpManager");
  auto& levelUp = levelObject.AddComponent<LevelUpManager>();
  levelUp.levelFillImage = hud.levelFill;
  levelUp.levelText = hud.levelText;
  parts.levelUp = &levelUp;

  const ContentData& data = context->data;
  FighterFactory factory(engine);
  SceneObject& managerObject = scene.CreateObject("GameManager");
  auto& manager = managerObject.AddComponent<GameManager>();
  // One player template per skin in the content, stored beside the skin's id.
  for (const SkinSpec& skin : data.skins) manager.playerSkins.push_back({skin.id, factory.Player(skin)});
  manager.playerSpawnPoint = parts.arena.playerSpawn;
  manager.timerText = hud.timerText;
  manager.timer = 3.0f;
  manager.timerPanel = hud.timerPanel;
  manager.secondPanel = hud.secondPanel;
  manager.secondText = hud.secondText;
  manager.audioTimer = hud.audioTimer;
  manager.panelWin = hud.panelWin;
  manager.panelLose = hud.panelLose;
  manager.timerTextWin = hud.timerTextWin;
  // The scene's name is the key into the level list. When nothing matches, moneyaddWin keeps the
  // manager's own default and the build goes on.
  if (const LevelSpec* level = data.FindLevel(scene.Name()))
    manager.moneyaddWin = level->moneyaddWin;
  else
    engine.GetLog().Warningf("level scene \"{}\" is not in levels/levels.json; a win pays nothing", scene.Name());
  manager.moneyTextWin = hud.moneyTextWin;
  manager.damageWinText = hud.damageWinText;
  manager.winFX = hud.winFX;
  manager.winPointsText = hud.winPointsText;
  manager.levelUpManager = &levelUp;
  manager.doubleRewardButton = hud.doubleRewardButton;
  manager.mobileUI = hud.mobileUI;
  manager.joystick = hud.joystick;
  manager.attackButton = hud.attackButton;
  manager.blockButton = hud.blockButton;
  manager.isMobile = false;
  manager.enemiesPerLevel = LineUps(data, factory, parts.arena);
  parts.manager = &manager;

  if (SceneObject* doubled = hud.doubleRewardButton.Get())
    if (Button* button = doubled->GetComponent<Button>()) {
      Ref<GameManager> target = &manager;
      button->OnClick().AddPersistentListener([target] {
        if (GameManager* m = target.Get()) m->OnDoubleRewardButton();
      });
    }

  // The menus' part: the pause menu with the camera's sensitivity slider, the panels' buttons and their
  // transitions, the music (which the manager switches) and the advertisement overlay.
  LevelMenus menus = AddLevelMenus(scene);
  parts.music = menus.music;
  // A music manager set before this point is kept. The two lines below write through hud, which
  // refers to parts.hud, so the hooks see the pause menu and the slider too.
  if (!manager.musicManager) manager.musicManager = menus.music;
  hud.pauseMenu = menus.pauseMenu;
  hud.sensivitySlider = menus.sensivitySlider;

  // The hooks run when parts is complete; an empty hook is skipped.
  for (const auto& hook : context->levelSceneHooks)
    if (hook) hook(scene, parts);
}

}  // namespace rb
