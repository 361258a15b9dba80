/*
 * Keeps one label's text in step with the input device, the bindings, the pad style and the
 * language. The first frame either switches the object off for a player who has level progress or
 * goes straight on to the per-frame update. That update gathers all the text depends on into a
 * snapshot and stops when it equals the last one. Otherwise it picks the line for the device, then
 * either fills a template with the bound names or gives the label the plain line's key.
 */
#include "menus/ControlsHint.h"

#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/TextLocalizer.h"
#include "match/SavedKeys.h"
#include "platform/DeviceInfo.h"
#include "platform/PrefsStore.h"

namespace rb {

namespace {

// The search goes on behind the inserted text, so a replacement that contains `what` is not
// replaced again. `what` must not be empty, as an empty one is found at every position.
void ReplaceAll(std::string& text, std::string_view what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// A binding as the bindings screen shows it: the mouse's parts in words of the language, keys and pad
// buttons by their names.
std::string BindingText(const Binding& b, PadStyle style, const TextLocalizer* localizer) {
  std::string text;
  // Without a localizer, or without a translation for this name, the mouse's parts fall back to
  // the label below as well.
  if ((b.source == Binding::Source::Mouse || b.source == Binding::Source::Wheel) && localizer &&
      localizer->Translate("binding." + b.Name(), text))
    return text;
  return b.Label(style);
}

// The four walking keys in the order of "WASD": run together when each is one letter, else with slashes.
std::string WalkText(const InputBindings& bindings, const TextLocalizer* localizer) {
  constexpr InputAction kOrder[] = {InputAction::WalkForward, InputAction::WalkLeft, InputAction::WalkBack,
                                    InputAction::WalkRight};
  // Both forms are built in one pass, since only the last part settles which is wanted. Parts W,
  // A, S, D give "WASD"; with "Up" in place of W the result is "Up/A/S/D". size() counts bytes, so
  // one character stored in several bytes also leads to slashes.
  std::string joined;
  std::string slashed;
  bool letters = true;
  for (InputAction a : kOrder) {
    const std::string part = BindingText(bindings.Get(a, BindingDevice::KeyboardMouse), PadStyle::Xbox, localizer);
    letters = letters && part.size() == 1;
    joined += part;
    slashed += (slashed.empty() ? "" : "/") + part;
  }
  return letters ? joined : slashed;
}

}  // namespace

void ControlsHint::OnFirstFrame() {
  // A won level has paid its points: the player level is past 1, or points are on the way.
  const PrefsStore* prefs = GetEngine().Service<PrefsStore>();
  // Without a store the match counts as the first and the hint shows. Level 1 with 0 points keeps
  // it; level 1 with 10 points, or level 2 with 0, hides it.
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
  // Asked before the input service, so a mobile device gets the touch line even when a pad was
  // used last.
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

std::optional<std::string> ControlsHint::BoundText(const char* key) const {
  if (std::string_view(key) == kTouchKey) return std::nullopt;
  const Input* input = GetEngine().Service<Input>();
  if (!input) return std::nullopt;
  const bool pad = std::string_view(key) == kGamepadKey;
  const BindingDevice device = pad ? BindingDevice::Pad : BindingDevice::KeyboardMouse;
  const InputBindings& bindings = input->Bindings();
  const PadStyle style = pad ? input->GetPadStyle() : PadStyle::Xbox;
  // The plain lines name today's keys, and the pad's by the names of the pad they were written for.
  const InputBindings today;
  // A pad of another style needs the template even with untouched bindings, because its buttons
  // have other names. For the keyboard the style is fixed above, so the bindings alone decide.
  bool asToday = style == PadStyle::Xbox;
  for (InputAction a : {InputAction::WalkForward, InputAction::WalkBack, InputAction::WalkLeft, InputAction::WalkRight,
                        InputAction::Attack, InputAction::Block, InputAction::Pause})
    asToday = asToday && bindings.Get(a, device) == today.Get(a, device);
  if (asToday) return std::nullopt;
  const TextLocalizer* localizer = GetEngine().Service<TextLocalizer>();
  std::string text;
  // With no localizer or no ".bound" line in the language, the caller falls back to the plain
  // line.
  if (!localizer || !localizer->Translate(std::string(key) + kBoundSuffix, text)) return std::nullopt;
  if (!pad) ReplaceAll(text, "{move}", WalkText(bindings, localizer));
  ReplaceAll(text, "{attack}", BindingText(bindings.Get(InputAction::Attack, device), style, localizer));
  ReplaceAll(text, "{block}", BindingText(bindings.Get(InputAction::Block, device), style, localizer));
  ReplaceAll(text, "{pause}", BindingText(bindings.Get(InputAction::Pause, device), style, localizer));
  return text;
}

void ControlsHint::OnFrame() {
  TextLabel* label = hintText.Get();
  if (!label) return;
  // A missing service leaves its fields at their defaults, so the snapshot still compares equal
  // from frame to frame. The key is compared by address, which works because CurrentKey returns
  // only the class's own constants.
  Shown now;
  now.key = CurrentKey();
  if (const Input* input = GetEngine().Service<Input>()) {
    now.bindings = input->Bindings();
    now.style = input->GetPadStyle();
  }
  if (const TextLocalizer* localizer = GetEngine().Service<TextLocalizer>()) now.language = localizer->Revision();
  if (shown && *shown == now) return;  // nothing it depends on changed: no text is made
  // Stored before the text is made, so a template that could not be translated is not tried again
  // each frame, only after something in the snapshot changes.
  shown = now;
  if (std::optional<std::string> bound = BoundText(now.key)) {
    label->SetText(std::move(*bound));
  } else if (label->Key() != now.key) {
    label->SetKey(now.key);
  }
}

void ControlsHint::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  // Empty until an update has found its label, so "key" is left out for a hint that was never
  // filled.
  if (shown) out["key"] = shown->key;
  if (const TextLabel* label = hintText.Get()) out["text"] = label->Text();
}

}  // namespace rb
