/*
 * Runs scene changes as coroutines, one started by each button handler. After the wait they share
 * the same last steps: restore the volume, then hand a scene name to the loader. They differ in
 * where that name comes from, and DeleteSave also clears the saved keys before it reloads.
 */
#include "menus/LoadLevel.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "platform/AudioService.h"
#include "platform/PrefsStore.h"
#include "platform/TimeScaleService.h"

namespace rb {

void LoadLevel::Restart() {
  if (TimeScaleService* scale = GetEngine().Service<TimeScaleService>())
    scale->SetScale(1.0f);
  else
    GetEngine().GetTime().SetTimeScale(1.0f);  // the service is the engine's scale anyway
  StartSequence(Loading());
}

void LoadLevel::LoadLevelNext(const std::string& level) {
  // Kept in a member because LoadingLevel reads it only after the wait, when the caller's string
  // behind the reference may be gone.
  nextLevel = level;
  StartSequence(LoadingLevel());
}

void LoadLevel::ExitGame() { StartSequence(ExitMenu()); }

void LoadLevel::RestartDelet() { StartSequence(DeleteSave()); }

// Real-time waits: these run while the game is paused.
Sequence LoadLevel::Loading() {
  co_await WaitRealSeconds(kTransitionSeconds);
  RestoreVolume();
  LoadScene(GetScene().Name());
}

Sequence LoadLevel::LoadingLevel() {
  co_await WaitRealSeconds(kTransitionSeconds);
  RestoreVolume();
  LoadScene(nextLevel);
}

Sequence LoadLevel::ExitMenu() {
  co_await WaitRealSeconds(kTransitionSeconds);
  RestoreVolume();
  LoadScene(kMenuScene);
}

Sequence LoadLevel::DeleteSave() {
  co_await WaitRealSeconds(kTransitionSeconds);
  RestoreVolume();
  // Erased before the reload, so the scene starts up from the cleared store. Without a store the
  // scene is still reloaded.
  if (PrefsStore* prefs = GetEngine().Service<PrefsStore>()) {
    PrefsStore::Batch erase(*prefs);
    prefs->DeleteAll();
    prefs->Save();
  }
  LoadScene(GetScene().Name());
}

void LoadLevel::RestoreVolume() {
  if (AudioService* audio = GetEngine().Service<AudioService>()) audio->SetVolume(1.0f);
}

void LoadLevel::LoadScene(const std::string& name) { GetEngine().Scenes().Load(name); }

void LoadLevel::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["nextLevel"] = nextLevel;
}

}  // namespace rb
