#include "menus/ControlsHint.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/TextLabel.h"
#include "match/SavedKeys.h"
#include "platform/DeviceInfo.h"
#include "platform/PrefsStore.h"

namespace rb {

void ControlsHint::OnFirstFrame() {
  // A won level has paid its points: the player level is past 1, or points are on the way.
  const PrefsStore* prefs = GetEngine().Service<PrefsStore>();
  bool firstMatch = !prefs || (keys::ReadPresenceFirst(*prefs, keys::kLevelUp) <= 1 &&
                               keys::ReadPresenceFirst(*prefs, keys::kLevelUpPoints) <= 0);
  if (!firstMatch) {
    Object().SetActive(false);
    return;
  }
  OnFrame();
}

const char* ControlsHint::CurrentKey() const {
  const DeviceInfo* device = GetEngine().Service<DeviceInfo>();
  if (device && device->IsMobile()) return kTouchKey;
  const Input* input = GetEngine().Service<Input>();
  if (!input) return kKeyboardKey;
  switch (input->LastDevice()) {
    case InputDevice::Gamepad:
      return kGamepadKey;
    case InputDevice::Touch:
      return kTouchKey;
    case InputDevice::KeyboardMouse:
      break;
  }
  return kKeyboardKey;
}

void ControlsHint::OnFrame() {
  TextLabel* label = hintText.Get();
  if (!label) return;
  const char* key = CurrentKey();
  if (label->Key() != key) label->SetKey(key);
}

void ControlsHint::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  if (const TextLabel* label = hintText.Get()) out["key"] = label->Key();
}

}  // namespace rb
