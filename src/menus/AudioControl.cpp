/*
 * Applies the stored sound choice at the first frame and flips it on a toggle, both through
 * SetAudio, which changes icon, mixer and store together. The store, not a member, holds the
 * current state. Web addresses are checked before an opener sees them.
 */
#include "menus/AudioControl.h"

#include <nlohmann/json.hpp>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "match/SavedKeys.h"
#include "menus/UrlOpener.h"
#include "platform/PrefsStore.h"
#include "platform/Settings.h"

namespace rb {

void AudioControl::OnFirstFrame() {
  // The player's frame cap, 60 unless the settings say otherwise.
  const Settings* settings = GetEngine().Service<Settings>();
  GetEngine().GetTime().SetFrameRateTarget(settings ? settings->fpsCap : kFrameRateTarget);
  bool on = true;
  // A missing key leaves sound on; the false fallback matters only when the key is present but not
  // stored as a bool.
  if (const PrefsStore* prefs = GetEngine().Service<PrefsStore>(); prefs && keys::Has(*prefs, keys::kSound))
    on = prefs->GetBool(keys::kSound.name, false);
  SetAudio(on);
}

void AudioControl::SetAudio(bool isOn) {
  if (Image* image = audioButton.Get()) image->SetSprite(isOn ? audioOn : audioOff);
  // Without a mixer this is skipped silently; the warning is for a mixer that rejects the
  // parameter name. The choice is stored either way.
  if (mixer && !mixer->SetFloat(mixerParameter, isOn ? kOnDb : kOffDb))
    GetLog().Warningf("[AudioControl] У микшера нет параметра \"{}\"", mixerParameter);
  if (PrefsStore* prefs = GetEngine().Service<PrefsStore>()) keys::Write(*prefs, keys::kSound, isOn);
}

void AudioControl::ToggleSound() {
  PrefsStore* prefs = GetEngine().Service<PrefsStore>();
  bool isOn = !(prefs ? keys::ReadDefaultOnly(*prefs, keys::kSound) : keys::kSound.readDefault);
  SetAudio(isOn);
  if (prefs) keys::Write(*prefs, keys::kSound, isOn);  // already stored: writes nothing more
}

void AudioControl::OpenURL(const std::string& url) {
  std::string why;
  if (!UrlOpener::IsWebAddress(url, why)) {
    GetLog().Warningf("[AudioControl] Адрес не открыт: \"{}\" ({})", url, why);
    return;
  }
  UrlOpener* opener = GetEngine().Service<UrlOpener>();
  // Stands in when no opener is registered; declared at function scope so that it outlives the
  // Open call below.
  UrlOpener standard;
  if (!opener) opener = &standard;
  std::string error;
  if (!opener->Open(url, error)) GetLog().Warningf("[AudioControl] Адрес не открыт: \"{}\" ({})", url, error);
}

void AudioControl::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["audioOn"] = audioOn;
  out["audioOff"] = audioOff;
  out["audioButton"] = bool(audioButton);
  out["mixer"] = mixer != nullptr;
  out["mixerParameter"] = mixerParameter;
}

}  // namespace rb
