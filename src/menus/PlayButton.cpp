#include "menus/PlayButton.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/VideoPlayer.h"
#include "match/SavedKeys.h"
#include "platform/AdService.h"
#include "platform/DeviceInfo.h"
#include "platform/PrefsStore.h"

namespace rb {

void PlayButton::OnFirstFrame() {
  // Straight on the engine, not through TimeScaleService: a level left while paused comes back here.
  GetEngine().GetTime().SetTimeScale(1.0f);
}

void PlayButton::OnFrame() {
  const Input* input = GetEngine().Service<Input>();
  if (!input || !input->GetKeyDown(Key::Escape)) return;
  // An open dropdown, dialog or the loading panel took the key as "back".
  if (const EventSystem* events = GetScene().FindSystem<EventSystem>(); events && events->BackHandledThisFrame())
    return;
  const DeviceInfo* device = GetEngine().Service<DeviceInfo>();
  bool mobile = device && device->IsMobile();
  if (SceneObject* confirm = quitConfirmPanel.Get(); confirm && !mobile) {
    confirm->SetActive(true);
    return;
  }
  GetEngine().Quit();
}

void PlayButton::CancelLoading() {
  StopAllSequences();  // the loading waits are the only sequences it runs
  selectedLevel = 0;
  if (panelLoading) panelLoading->SetActive(false);
}

void PlayButton::LoadCurrentLevel(const std::string& level) {
  if (AdService* ads = GetEngine().Service<AdService>()) ads->ShowInterstitial();
  GetEngine().Scenes().Load(level);
}

void PlayButton::LoadLevel1(std::int32_t level) { ChooseLevel(level); }
void PlayButton::LoadLevel2(std::int32_t level) { ChooseLevel(level); }
void PlayButton::LoadLevel3(std::int32_t level) { ChooseLevel(level); }
void PlayButton::LoadLevel4(std::int32_t level) { ChooseLevel(level); }

void PlayButton::ChooseLevel(std::int32_t level) {
  if (AdService* ads = GetEngine().Service<AdService>()) ads->ShowInterstitial();
  selectedLevel = level;
  if (PrefsStore* prefs = GetEngine().Service<PrefsStore>()) keys::Write(*prefs, keys::kLevel, level);
  // A panel closed with Escape and opened again starts over: text and spinner, no start button yet.
  if (textLoading) textLoading->SetActive(true);
  if (buttonStart) buttonStart->SetActive(false);
  if (panelLoading) panelLoading->SetActive(true);
  if (videoPlayer) videoPlayer->Play();
  StartSequence(LoadingWait());
}

Sequence PlayButton::LoadingWait() {
  if (AdService* ads = GetEngine().Service<AdService>()) ads->ShowInterstitial();
  // Game time: an advertisement holding the game stretches the wait.
  co_await WaitGameSeconds(kLoadingSeconds);
  if (textLoading) textLoading->SetActive(false);
  if (videoPlayer) videoPlayer->Stop();
  if (buttonStart) buttonStart->SetActive(true);
}

void PlayButton::StartSelectedLevel() {
  if (selectedLevel < 1 || selectedLevel > static_cast<std::int32_t>(kLevelScenes.size())) return;
  GetEngine().Scenes().Load(kLevelScenes[static_cast<std::size_t>(selectedLevel - 1)]);
}

void PlayButton::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["panelLoading"] = bool(panelLoading);
  out["textLoading"] = bool(textLoading);
  out["buttonStart"] = bool(buttonStart);
  out["videoPlayer"] = bool(videoPlayer);
  out["selectedLevel"] = selectedLevel;
}

}  // namespace rb
