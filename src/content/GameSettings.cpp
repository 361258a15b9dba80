/*
 * Carries each setting from the place it is changed to the part of the engine that uses it.
 * ChangeSetting sends the mouse sensitivity to the camera or the prefs and the other keys to the
 * SettingsStore. SettingsApplier listens to that store, reads its current values and pushes them
 * into the mixer, input, window, quality, UI scale and camera. At the start of a frame it also
 * looks for a new window or scene, and it writes window changes made by the player back to the
 * store. The console command goes through the same functions.
 */
#include "content/GameSettings.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "controls/RagdollThirdPersonCamera.h"
#include "engine/app/Window.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Console.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineModule.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/QualitySettings.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UiScale.h"
#include "match/SavedKeys.h"
#include "platform/PrefsStore.h"
#include "platform/SettingsStore.h"

namespace rb {

namespace {

// Null when no scene is loaded or the scene has no orbit camera; callers then fall back to the
// prefs.
RagdollThirdPersonCamera* FindCamera(Engine& engine) {
  Scene* scene = engine.Scenes().Current();
  return scene ? scene->FindFirst<RagdollThirdPersonCamera>() : nullptr;
}

bool SetMouseSensitivity(Engine& engine, const nlohmann::json& value, std::string& error) {
  float lo = RagdollThirdPersonCamera::kSliderMin, hi = RagdollThirdPersonCamera::kSliderMax;
  // The check runs on the double, before the narrowing to float, and turns away NaN and infinity
  // as well as numbers outside the slider's range; both ends are allowed. Nothing has been written
  // yet when it fails.
  if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < lo ||
      value.get<double>() > hi) {
    error = fmt::format("\"{}\" should be a number from {} to {}, not {}", kMouseSensitivityKey, lo, hi, value.dump());
    return false;
  }
  auto v = static_cast<float>(value.get<double>());
  if (RagdollThirdPersonCamera* camera = FindCamera(engine)) {
    // The pause menu's slider path: the camera takes it, stores it and saves.
    camera->OnSensivitySliderChanged(v);
    if (Slider* slider = camera->sensivitySlider.Get()) slider->SetValueWithoutNotify(v);
  } else if (PrefsStore* prefs = engine.Service<PrefsStore>()) {
    prefs->SetFloat(keys::kCameraSensivity.name, v, true);
    prefs->Save();
  }
  // The sensitivity is saved outside the settings store, so no Set call tells the store's
  // listeners about it; Announce does.
  if (SettingsStore* store = engine.Service<SettingsStore>()) store->Announce(kMouseSensitivityKey);
  return true;
}

// Puts the settings into the engine: all of them at start, then each one as it changes.
class SettingsApplier : public EngineModule {
 public:
  // The listener captures this, so the destructor must remove it, and copying is deleted because a
  // copy would remove the same listener again. The shared pointer keeps the store alive until
  // then.
  SettingsApplier(Engine& e, std::shared_ptr<SettingsStore> s) : engine(e), store(std::move(s)) {
    listener = store->AddListener([this](std::string_view key) { Apply(key); });
  }
  ~SettingsApplier() override { store->RemoveListener(listener); }
  SettingsApplier(const SettingsApplier&) = delete;
  SettingsApplier& operator=(const SettingsApplier&) = delete;

  void ApplyAll() {
    for (std::string_view key : Settings::Keys()) Apply(key);
  }

  void BeginFrame(Engine&) override {
    // A window opened after start (a scenario's first picture) and each new scene's camera get theirs.
    Window* window = engine.Service<Window>();
    // lastWindow starts as null, so a window that already exists at start is picked up on the
    // first frame. The comparison also keeps the resize listener from being added again every
    // frame.
    if (window != lastWindow) {
      lastWindow = window;
      ApplyDisplay();
      if (window) {
        // F11 and Alt+Enter and a dragged window edge are the player's choices too: keep them.
        window->AddResizeListener([this](glm::ivec2) { RememberWindow(); });
      }
    }
    Scene* scene = engine.Scenes().Current();
    if (scene != lastScene) {
      lastScene = scene;
      ApplyFieldOfView();
    }
  }

 private:
  // Related keys are handled as a group and the whole group is written from the store, so changing
  // one volume sends the other two again unchanged. If the input, quality or UI scale service is
  // absent, the value just stays in the store.
  void Apply(std::string_view key) {
    const Settings& s = store->Current();
    if (key == "masterVolume" || key == "musicVolume" || key == "effectsVolume") {
      AudioMixer& mixer = AudioDevice::Of(engine).Mixer();
      mixer.SetGroupVolume(AudioGroup::Master, s.masterVolume);
      mixer.SetGroupVolume(AudioGroup::Music, s.musicVolume);
      mixer.SetGroupVolume(AudioGroup::Effects, s.effectsVolume);
    } else if (key == "invertX" || key == "invertY" || key == "padDeadZone") {
      if (Input* input = engine.Service<Input>()) {
        input->SetLookInversion(s.invertX, s.invertY);
        input->SetStickDeadZone(s.padDeadZone);
      }
    } else if (key == "fullscreen" || key == "windowSize" || key == "vsync") {
      ApplyDisplay();
    } else if (key == "fpsCap") {
      engine.GetTime().SetFrameRateTarget(s.fpsCap);
    } else if (key == "quality") {
      if (auto* quality = engine.Service<QualitySettings>(); quality && s.quality >= 0)
        quality->SetQualityLevel(s.quality);
    } else if (key == "renderScale") {
      if (auto* quality = engine.Service<QualitySettings>()) quality->SetRenderScale(s.renderScale);
    } else if (key == "uiScale") {
      if (auto* ui = engine.Service<UiScale>()) ui->factor = s.uiScale;
    } else if (key == "fov") {
      ApplyFieldOfView();
    } else if (key == "bindings") {
      if (Input* input = engine.Service<Input>()) {
        std::vector<std::string> problems;
        // Bad entries come back in problems instead of stopping the load, so the remaining
        // bindings still take effect.
        input->SetBindings(InputBindings::FromJson(s.bindings, problems));
        for (const std::string& problem : problems)
          engine.GetLog().Warning("settings.json: " + problem + "; that one keeps its default");
      }
    }
  }

  void ApplyDisplay() {
    Window* window = engine.Service<Window>();
    if (!window || window->Offscreen()) return;
    const Settings& s = store->Current();
    // Resize callbacks that arrive during these calls must not count as the player's choice; the
    // flag makes RememberWindow ignore them, or a half-applied state could be saved.
    applyingDisplay = true;
    window->SetFullscreen(s.fullscreen);
    if (!s.fullscreen) window->SetWindowSize({s.windowWidth, s.windowHeight});
    if (window->Vsync() != s.vsync) window->SetVsync(s.vsync);
    applyingDisplay = false;
  }

  // Saves only what differs from the store, so a resize that ends at the stored size writes
  // nothing. The size is skipped in fullscreen, which keeps the windowed size for the return, and
  // when either side is below kMinWindowSide. A window dragged to 1280 by 720 is stored as
  // "1280x720", provided both sides reach that minimum.
  void RememberWindow() {
    Window* window = engine.Service<Window>();
    if (applyingDisplay || !window || window->Offscreen()) return;
    std::string error;
    const Settings& s = store->Current();
    if (window->Fullscreen() != s.fullscreen) store->Set("fullscreen", window->Fullscreen(), error);
    glm::ivec2 size = window->WindowSize();
    if (!window->Fullscreen() && (size.x != s.windowWidth || size.y != s.windowHeight) &&
        size.x >= Settings::kMinWindowSide && size.y >= Settings::kMinWindowSide)
      store->Set("windowSize", fmt::format("{}x{}", size.x, size.y), error);
  }

  // Runs for a changed fov and again for each new scene, because the camera belongs to its scene
  // and a new one has not been given the setting yet.
  void ApplyFieldOfView() {
    Scene* scene = engine.Scenes().Current();
    if (!scene) return;
    // Only a level's orbit camera: the menu's preview cameras frame their models by their own angle.
    if (RagdollThirdPersonCamera* orbit = scene->FindFirst<RagdollThirdPersonCamera>())
      if (Camera* camera = orbit->Object().GetComponent<Camera>()) camera->SetFieldOfView(store->Current().fov);
  }

  Engine& engine;
  std::shared_ptr<SettingsStore> store;
  int listener = 0;
  Window* lastWindow = nullptr;
  Scene* lastScene = nullptr;
  bool applyingDisplay = false;
};

}  // namespace

bool IsGameSetting(std::string_view key) { return key == kMouseSensitivityKey || Settings::IsKey(key); }

bool ChangeSetting(Engine& engine, std::string_view key, const nlohmann::json& value, std::string& error) {
  if (key == kMouseSensitivityKey) return SetMouseSensitivity(engine, value, error);
  SettingsStore* store = engine.Service<SettingsStore>();
  if (!store) {
    error = "no settings in this run";
    return false;
  }
  return store->Set(key, value, error);
}

// Looks in the same order as the setter: the live camera, then the saved value, and last the key's
// default.
float MouseSensitivity(Engine& engine) {
  if (RagdollThirdPersonCamera* camera = FindCamera(engine)) return camera->sensivity;
  if (const PrefsStore* prefs = engine.Service<PrefsStore>())
    return prefs->GetFloat(keys::kCameraSensivity.name, keys::kCameraSensivity.readDefault);
  return keys::kCameraSensivity.readDefault;
}

std::optional<std::string> SettingText(Engine& engine, std::string_view key) {
  if (key == kMouseSensitivityKey) return fmt::format("{}", MouseSensitivity(engine));
  const SettingsStore* store = engine.Service<SettingsStore>();
  if (!store || !Settings::IsKey(key)) return std::nullopt;
  return store->Current().Text(key);
}

// Does nothing without a SettingsStore. Input, audio and quality should be in the engine before
// this call, since ApplyAll writes to them at once, and BeginFrame later catches up only on the
// window and the field of view. UiScale is provided here first so that uiScale has somewhere to
// go.
void InstallSettingsApplier(Engine& engine) {
  auto store = engine.GetServices().Shared<SettingsStore>();
  if (!store) return;
  if (!engine.Service<UiScale>()) engine.GetServices().Provide(std::make_shared<UiScale>());
  auto applier = std::make_shared<SettingsApplier>(engine, store);
  engine.AddModule(applier);
  applier->ApplyAll();
}

void RegisterSettingsCommands(Engine& engine) {
  engine.GetConsole().Register(
      "settings", {{"ACTION", ArgKind::String, true}, {"KEY", ArgKind::String, true}, {"VALUE", ArgKind::Rest, true}},
      "shows every setting, reads one (get KEY) or changes one as the Options screen does (set KEY VALUE)",
      [&engine](const ConsoleArgs& args) -> ConsoleResult {
        constexpr const char* kUsage = "usage: settings | settings get KEY | settings set KEY VALUE";
        auto line = [&engine](std::string_view key) { return std::string(key) + " = " + *SettingText(engine, key); };
        if (!args.Has(0)) {
          std::string text = line(kMouseSensitivityKey);
          for (std::string_view key : Settings::Keys()) text += "\n" + line(key);
          return {true, text};
        }
        const std::string& action = args.Str(0);
        if (action != "get" && action != "set") return {false, "unknown settings action '" + action + "'; " + kUsage};
        if (!args.Has(1)) return {false, std::string("settings ") + action + " needs KEY; " + kUsage};
        const std::string& key = args.Str(1);
        if (!IsGameSetting(key)) return {false, "unknown setting \"" + key + "\"; `settings` lists them"};
        if (action == "get") {
          if (args.Has(2)) return {false, std::string("settings get takes only KEY; ") + kUsage};
          return {true, line(key)};
        }
        if (!args.Has(2)) return {false, std::string("settings set needs KEY and VALUE; ") + kUsage};
        std::string error;
        if (!ChangeSetting(engine, key, ParseSettingText(args.Str(2)), error)) return {false, error};
        // Reads the setting back after the change, so the reply shows the value now held and not
        // the text that was typed.
        return {true, line(key)};
      });
}

}  // namespace rb
