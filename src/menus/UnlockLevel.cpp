/*
 * Hides a level's lock overlay when its key is already stored, and otherwise lets a rewarded
 * advertisement remove it. ShowRewardedVideo raises the loading panel, and either OnRewarded or
 * OnRewardFailed takes it down later. Only OnRewarded writes the key that OnFirstFrame looks for
 * on the next visit.
 */
#include "menus/UnlockLevel.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "match/SavedKeys.h"
#include "platform/AdService.h"
#include "platform/PrefsStore.h"

namespace rb {

void UnlockLevel::OnFirstFrame() {
  const PrefsStore* prefs = GetEngine().Service<PrefsStore>();
  // Presence is the whole state: any stored value, 0 included, counts as unlocked.
  if (prefs && keys::Has(*prefs, keys::LevelLockKey(prefsName)) && lockObject) lockObject->SetActive(false);
}

void UnlockLevel::ShowRewardedVideo() {
  if (loadingPanel) loadingPanel->SetActive(true);
  AdService* ads = GetEngine().Service<AdService>();
  // No advertisement service counts as a failed request, so the panel raised above comes down
  // again.
  if (!ads) {
    OnRewardFailed();
    return;
  }
  // The handlers run after this call has returned, when the lock may be gone with its menu; they
  // hold a Ref and test it instead of capturing this.
  Ref<UnlockLevel> self = this;
  ads->ShowRewarded(
      [self] {
        if (UnlockLevel* lock = self.Get()) lock->OnRewarded();
      },
      // Without this the loading panel would stay over the menu after a failed or closed advertisement.
      [self] {
        if (UnlockLevel* lock = self.Get()) lock->OnRewardFailed();
      });
}

void UnlockLevel::OnRewarded() {
  GetLog().Info("[UnlockLevel] Rewarded video finished, разблокируем уровень!");
  if (loadingPanel) loadingPanel->SetActive(false);
  if (PrefsStore* prefs = GetEngine().Service<PrefsStore>()) {
    keys::Write(*prefs, keys::LevelLockKey(prefsName), keys::kLevelUnlockedValue);
    // Saved at once, so the unlock does not depend on a later save.
    prefs->Save();
  }
  if (lockObject) lockObject->SetActive(false);
}

void UnlockLevel::OnRewardFailed() {
  if (loadingPanel) loadingPanel->SetActive(false);
}

void UnlockLevel::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["lockObject"] = bool(lockObject);
  out["loadingPanel"] = bool(loadingPanel);
  out["prefsName"] = prefsName;
}

}  // namespace rb
