#include "content/LevelMenus.h"

#include <cctype>

#include "content/MenuHud.h"
#include "content/MenuScene.h"
#include "content/OptionsScreen.h"
#include "content/ReplayButtons.h"
#include "controls/RagdollThirdPersonCamera.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioEmitter.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiBuild.h"
#include "match/GameManager.h"
#include "match/SavedKeys.h"
#include "menus/AdOverlay.h"
#include "menus/AudioControl.h"
#include "menus/GraphicsSettings.h"
#include "menus/LanguageSetiing.h"
#include "menus/LoadLevel.h"
#include "menus/MenuIcons.h"
#include "menus/MusicManager.h"
#include "menus/PauseGame.h"
#include "platform/PrefsStore.h"

namespace rb {

using namespace menuhud;

namespace {

constexpr int kPauseSortOrder = 100;  // above the match HUD
constexpr const char* kLevels[] = {"Game", "Game 2", "Game 3", "Game 4"};

template <typename T, typename F>
void OnClick(Button& button, T& target, F call) {
  Ref<T> ref = &target;
  button.OnClick().AddPersistentListener([ref, call] {
    if (T* t = ref.Get()) call(*t);
  });
}

RectSpec Centre(glm::vec2 position, glm::vec2 size) { return RectSpec::At({0.5f, 0.5f}, position, size); }

// The restart, menu and next-level buttons along the bottom of a match panel.
void AddPanelButtons(Scene& scene, const char* panelName, LoadLevel& loadLevel, const std::string& next) {
  SceneObject* panel = scene.FindAny(panelName);
  if (!panel) return;
  if (!panel->GetComponent<LayoutRect>()) {
    scene.GetEngine().GetLog().Warningf("{}: not a UI element, so its buttons were not added", panel->Path());
    return;
  }
  AddReplayButtons(*panel);
  bool withNext = !next.empty();
  float x = withNext ? -420.0f : -210.0f;
  RectSpec cell = RectSpec::At({0.5f, 0.0f}, {x, 40.0f}, {380.0f, 100.0f});
  Button& restart = KeyButton(*panel, "RestartButton", cell, "pause.restart", kButtonQuiet, 34.0f);
  OnClick(restart, loadLevel, [](LoadLevel& l) { l.Restart(); });
  cell.position.x += 420.0f;
  Button& menu = KeyButton(*panel, "MenuButton", cell, "pause.menu", kButtonQuiet, 34.0f);
  OnClick(menu, loadLevel, [](LoadLevel& l) { l.ExitGame(); });
  if (!withNext) return;
  cell.position.x += 420.0f;
  Button& nextButton = KeyButton(*panel, "NextLevelButton", cell, "panel.nextLevel", kButton, 34.0f);
  OnClick(nextButton, loadLevel, [next](LoadLevel& l) { l.LoadLevelNext(next); });
}

}  // namespace

std::string NextLevelScene(const std::string& scene) {
  for (std::size_t i = 0; i < std::size(kLevels); ++i)
    if (scene == kLevels[i]) return kLevels[(i + 1) % std::size(kLevels)];
  return {};
}

std::string LockKeyOfLevel(const std::string& scene) {
  for (std::size_t i = 1; i < std::size(kLevels); ++i)
    if (scene == kLevels[i]) return LevelLockKeyName(static_cast<int>(i) + 1);
  return {};
}

LevelMenus AddLevelMenus(Scene& scene, const LevelMenuOptions& options) {
  Engine& engine = scene.GetEngine();
  RegisterMenuIcons(engine);
  LevelMenus result;

  // The language the player chose in the menu, also when the game starts straight in a level.
  scene.CreateObject("LanguageSetiing").AddComponent<LanguageSetiing>();
  auto& loadLevel = scene.CreateObject("LoadLevel").AddComponent<LoadLevel>();
  result.loadLevel = &loadLevel;

  SceneObject& canvas = CreateCanvas(scene, "PauseCanvas", kPauseSortOrder);
  auto& pause = scene.CreateObject("PauseGame").AddComponent<PauseGame>();
  result.pause = &pause;

  // Top left, between the health panel and the countdown: the corners belong to the match HUD.
  Button& pauseButton =
      CreateButton(canvas, "PauseButton", RectSpec::At({0.0f, 1.0f}, {590.0f, -30.0f}, {110.0f, 110.0f}), "", kPanel);
  if (Image* image = pauseButton.Object().GetComponent<Image>()) image->SetSprite("circle");
  ButtonText(pauseButton).Object().SetActive(false);
  for (float x : {-16.0f, 16.0f}) {
    Image& bar = CreateImage(pauseButton.Object(), "Bar", Centre({x, 0.0f}, {18.0f, 54.0f}), kInk);
    bar.SetSprite("rounded:4");
    bar.SetRaycastTarget(false);
  }
  // In the fight the arrows walk: they must not wander onto the HUD's button, nor Enter pause the game.
  pauseButton.SetNavigable(false);
  OnClick(pauseButton, pause, [](PauseGame& p) { p.PauseGameControl(); });

  // The menu covers the level; its backdrop takes every press meant for what lies beneath.
  Image& backdrop = CreateImage(canvas, "PauseMenu", RectSpec::Stretch(), {0.0f, 0.0f, 0.0f, 0.6f});
  SceneObject& menu = backdrop.Object();
  pause.pauseMenu = &menu;
  menu.AddComponent<FocusScope>();  // the keys stay in the menu; Escape is the pause key's own
  result.pauseMenu = &menu;
  // Low enough to leave the match clock at the top of the screen in view.
  Image& box = Panel(menu, "PauseBox", Centre({0.0f, -50.0f}, {760.0f, 840.0f}));
  SceneObject& b = box.Object();
  Caption(b, "PauseTitle", RectSpec::At({0.5f, 1.0f}, {0.0f, -20.0f}, {700.0f, 90.0f}), "pause.title", 64.0f, kGold);

  Button& resume = KeyButton(b, "ResumeButton", Centre({0.0f, 260.0f}, {520.0f, 100.0f}), "pause.resume", kButton);
  OnClick(resume, pause, [](PauseGame& p) { p.PauseGameControl(); });
  Button& restart =
      KeyButton(b, "RestartButton", Centre({0.0f, 145.0f}, {520.0f, 100.0f}), "pause.restart", kButtonQuiet);
  OnClick(restart, loadLevel, [](LoadLevel& l) { l.Restart(); });
  Button& toMenu = KeyButton(b, "MenuButton", Centre({0.0f, 30.0f}, {520.0f, 100.0f}), "pause.menu", kButtonQuiet);
  OnClick(toMenu, loadLevel, [](LoadLevel& l) { l.ExitGame(); });

  Caption(b, "SensitivityLabel", Centre({0.0f, -70.0f}, {600.0f, 50.0f}), "pause.sensitivity", 32.0f);
  Slider& slider = CreateSlider(b, "SensivitySlider", Centre({0.0f, -125.0f}, {520.0f, 40.0f}),
                                RagdollThirdPersonCamera::kSliderMin, RagdollThirdPersonCamera::kSliderMax, 2.0f);
  result.sensivitySlider = &slider;
  if (auto* camera = scene.FindFirst<RagdollThirdPersonCamera>(); camera && !camera->sensivitySlider)
    camera->sensivitySlider = &slider;

  Caption(b, "GraphicsLabel", Centre({-165.0f, -215.0f}, {280.0f, 60.0f}), "settings.graphics", 32.0f)
      .SetAlignment(TextAlign::MiddleRight);
  GraphicsDropdown(engine, b, Centre({150.0f, -215.0f}, {260.0f, 72.0f}));

  auto& audio = scene.CreateObject("AudioControl").AddComponent<AudioControl>();
  result.audio = &audio;
  audio.audioOn = kSoundOnIcon;
  audio.audioOff = kSoundOffIcon;
  audio.mixer = &AudioDevice::Of(engine).Mixer();
  Button& sound = CreateButton(b, "SoundButton", Centre({0.0f, -330.0f}, {110.0f, 110.0f}), "", kButton);
  ButtonText(sound).Object().SetActive(false);
  audio.audioButton = sound.Object().GetComponent<Image>();
  OnClick(sound, audio, [](AudioControl& a) { a.ToggleSound(); });
  // Every option, over the pause menu; Escape closes it before it would resume the game.
  SceneObject& optionsPanel = BuildOptionsPanel(menu);
  AddOptionsButton(b, Centre({215.0f, -330.0f}, {250.0f, 90.0f}), optionsPanel, true);
  menu.SetActive(false);

  // The panels' buttons. The next level is offered only once the menu has it unlocked.
  std::string next = options.nextLevel.empty() ? NextLevelScene(scene.Name()) : options.nextLevel;
  if (std::string lockKey = LockKeyOfLevel(next); !lockKey.empty()) {
    const PrefsStore* prefs = engine.Service<PrefsStore>();
    if (!prefs || !keys::Has(*prefs, keys::LevelLockKey(lockKey))) next.clear();
  }
  AddPanelButtons(scene, "PanelWin", loadLevel, next);
  AddPanelButtons(scene, "PanelLose", loadLevel, {});

  // The music: the match manager switches it on when the countdown ends.
  SceneObject& music = scene.CreateObject("Music");
  auto& emitter = music.AddComponent<AudioEmitter>();
  emitter.SetGroup(AudioGroup::Music);  // the music volume setting (0.6 unless changed) sets its loudness
  auto& manager = music.AddComponent<MusicManager>();
  manager.audioSource = &emitter;
  manager.musicTracks =
      options.musicTracks.empty() ? AudioDevice::Of(engine).Clips().Numbered("music") : options.musicTracks;
  music.SetActive(false);
  result.music = &music;
  result.musicManager = &manager;
  if (auto* match = scene.FindFirst<GameManager>(); match && !match->musicManager) match->musicManager = &music;

  AdOverlay::Create(scene);
  return result;
}

}  // namespace rb
