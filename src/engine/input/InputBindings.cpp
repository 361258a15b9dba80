/*
 * Maps each player action to one press on the keyboard and mouse side and one on the pad side, and
 * converts these to and from text. The default table is the starting point: Rebind changes it by
 * swapping, so that two actions do not end up on one press, and FromJson lays a file's entries
 * over it through Rebind. Name and FromName share the spelling used in JSON, while Label is for
 * display. The slots and the name tables are indexed by enum value, so enum order and tables must
 * stay in step.
 */
#include "engine/input/InputBindings.h"

#include <algorithm>

namespace rb {

namespace {

// Listed in InputAction order, because ActionName and ActionFromName convert by position. The
// names are also the JSON keys, so renaming one makes FromJson report older files.
constexpr std::array<std::string_view, kInputActionCount> kActionNames{
    "WalkForward", "WalkBack", "WalkLeft", "WalkRight", "Attack", "Block", "Pause", "LockOn", "ZoomIn", "ZoomOut"};

// The position is the mouse button number that Binding stores in code.
constexpr std::array<std::string_view, 3> kMouseNames{"MouseLeft", "MouseRight", "MouseMiddle"};

std::size_t Index(InputAction a) { return static_cast<std::size_t>(a); }
std::size_t Index(BindingDevice d) { return static_cast<std::size_t>(d); }

}  // namespace

// A range test, so the gamepad keys must stay contiguous in Key, from GamepadA to
// GamepadRightTrigger. Mouse and wheel bindings are not pad bindings, whatever their key field
// holds.
bool Binding::IsPad() const {
  return source == Source::Key && static_cast<int>(key) >= static_cast<int>(Key::GamepadA) &&
         static_cast<int>(key) <= static_cast<int>(Key::GamepadRightTrigger);
}

// Must stay in step with FromName, which reads this text back. Only the sign of a wheel code
// survives: 3 is written as WheelUp and comes back as 1.
std::string Binding::Name() const {
  switch (source) {
    case Source::Key:
      return std::string(KeyName(key));
    case Source::Mouse:
      return code >= 0 && code < 3 ? std::string(kMouseNames[static_cast<std::size_t>(code)]) : "Mouse";
    case Source::Wheel:
      return code > 0 ? "WheelUp" : "WheelDown";
    case Source::None:
      break;
  }
  return "None";
}

std::string Binding::Label(PadStyle style) const {
  if (source == Source::Mouse) {
    constexpr std::array<std::string_view, 3> kMouse{"Mouse left", "Mouse right", "Mouse middle"};
    return code >= 0 && code < 3 ? std::string(kMouse[static_cast<std::size_t>(code)]) : "Mouse";
  }
  if (source == Source::Wheel) return code > 0 ? "Wheel up" : "Wheel down";
  // Keyboard keys and unset bindings have no separate display text. Past this point the key is
  // known to be in the gamepad range, which keeps the table index below valid.
  if (!IsPad()) return Name();
  // Face buttons by position: bottom, right, left, top; then back, start, shoulders, the d-pad, triggers.
  constexpr std::array<std::array<std::string_view, 14>, 3> kNames{{
      {"A", "B", "X", "Y", "View", "Menu", "LB", "RB", "D-pad up", "D-pad down", "D-pad left", "D-pad right", "LT",
       "RT"},
      {"Cross", "Circle", "Square", "Triangle", "Share", "Options", "L1", "R1", "D-pad up", "D-pad down", "D-pad left",
       "D-pad right", "L2", "R2"},
      {"B", "A", "Y", "X", "-", "+", "L", "R", "D-pad up", "D-pad down", "D-pad left", "D-pad right", "ZL", "ZR"},
  }};
  // GamepadA is column 0 and the keys after it follow in enum order, so the next key reads "B" in
  // the first row and "Circle" in the second. The rows are picked by PadStyle value.
  auto index = static_cast<std::size_t>(static_cast<int>(key) - static_cast<int>(Key::GamepadA));
  return std::string(kNames[static_cast<std::size_t>(style)][index]);
}

std::optional<Binding> Binding::FromName(std::string_view name) {
  for (std::size_t i = 0; i < kMouseNames.size(); ++i)
    if (name == kMouseNames[i]) return OfMouse(static_cast<int>(i));
  if (name == "WheelUp") return OfWheel(1);
  if (name == "WheelDown") return OfWheel(-1);
  // An explicit None is refused like an unknown name, so text cannot unbind an action.
  if (auto key = KeyFromName(name); key && *key != Key::None) return OfKey(*key);
  return std::nullopt;
}

InputBindings::InputBindings() {
  // The braces fill the slots by position, keyboard first and pad second, which has to match the
  // BindingDevice values used by Index. No press appears twice on the same side here, and Rebind
  // relies on that start to keep presses unique.
  auto set = [this](InputAction a, Binding keyboard, Key pad) { slots[Index(a)] = {keyboard, Binding::OfKey(pad)}; };
  set(InputAction::WalkForward, Binding::OfKey(Key::W), Key::GamepadUp);
  set(InputAction::WalkBack, Binding::OfKey(Key::S), Key::GamepadDown);
  set(InputAction::WalkLeft, Binding::OfKey(Key::A), Key::GamepadLeft);
  set(InputAction::WalkRight, Binding::OfKey(Key::D), Key::GamepadRight);
  // The pad's attack and block are the triggers its controls hint names.
  set(InputAction::Attack, Binding::OfMouse(0), Key::GamepadRightTrigger);
  set(InputAction::Block, Binding::OfMouse(1), Key::GamepadLeftTrigger);
  set(InputAction::Pause, Binding::OfKey(Key::Escape), Key::GamepadStart);
  set(InputAction::LockOn, Binding::OfKey(Key::Q), Key::GamepadRightShoulder);
  set(InputAction::ZoomIn, Binding::OfWheel(1), Key::GamepadY);
  set(InputAction::ZoomOut, Binding::OfWheel(-1), Key::GamepadB);
}

std::string_view InputBindings::ActionName(InputAction action) { return kActionNames[Index(action)]; }

std::optional<InputAction> InputBindings::ActionFromName(std::string_view name) {
  auto it = std::find(kActionNames.begin(), kActionNames.end(), name);
  if (it == kActionNames.end()) return std::nullopt;
  return static_cast<InputAction>(it - kActionNames.begin());
}

std::string_view InputBindings::DeviceName(BindingDevice device) {
  return device == BindingDevice::Pad ? "pad" : "keyboard";
}

const Binding& InputBindings::Get(InputAction action, BindingDevice device) const {
  return slots[Index(action)][Index(device)];
}

// Gives the press to the action and hands the action's old press to whoever had the new one. From
// the defaults, binding Attack to Q moves LockOn to the left mouse button and sets swapped to
// LockOn. Choosing the press an action already has succeeds without a swap.
bool InputBindings::Rebind(InputAction action, BindingDevice device, const Binding& binding,
                           std::optional<InputAction>* swapped) {
  // Cleared before the checks, so a refused call does not leave an earlier answer behind.
  if (swapped) swapped->reset();
  if (binding.source == Binding::Source::None || binding.IsPad() != (device == BindingDevice::Pad)) return false;
  // Copied before the loop because the slot is overwritten at the end, and the other action needs
  // its previous value.
  Binding old = slots[Index(action)][Index(device)];
  for (int other = 0; other < kInputActionCount; ++other) {
    auto& slot = slots[static_cast<std::size_t>(other)][Index(device)];
    if (other != static_cast<int>(action) && slot == binding) {
      slot = old;
      if (swapped) *swapped = static_cast<InputAction>(other);
    }
  }
  slots[Index(action)][Index(device)] = binding;
  return true;
}

// Compares bindings and not history, so changing a key and changing it back counts as default
// again.
bool InputBindings::IsDefault() const { return slots == InputBindings().slots; }

nlohmann::json InputBindings::ToJson() const {
  nlohmann::json out = nlohmann::json::object();
  for (int a = 0; a < kInputActionCount; ++a) {
    auto action = static_cast<InputAction>(a);
    out[std::string(ActionName(action))] = {{"keyboard", Get(action, BindingDevice::KeyboardMouse).Name()},
                                            {"pad", Get(action, BindingDevice::Pad).Name()}};
  }
  return out;
}

// Returns a usable table whatever the input: actions left out stay at their defaults unless a swap
// moves them, and bad entries are skipped with a message in problems. The caller decides whether
// problems are fatal.
InputBindings InputBindings::FromJson(const nlohmann::json& json, std::vector<std::string>& problems) {
  InputBindings out;
  if (!json.is_object()) {
    problems.push_back("\"bindings\" should be an object of actions");
    return out;
  }
  // Each slot that the file sets, in the file's order; a press already given to another action is a mistake
  // in the file, not a swap.
  std::array<std::array<bool, 2>, kInputActionCount> taken{};
  for (const auto& [name, entry] : json.items()) {
    auto action = ActionFromName(name);
    if (!action) {
      problems.push_back("\"bindings." + name + "\" is not an action (WalkForward, Attack, LockOn, ...)");
      continue;
    }
    if (!entry.is_object()) {
      problems.push_back("\"bindings." + name + "\" should be an object with \"keyboard\" and \"pad\"");
      continue;
    }
    for (const auto& [deviceName, value] : entry.items()) {
      BindingDevice device = deviceName == "pad" ? BindingDevice::Pad : BindingDevice::KeyboardMouse;
      std::string where = "\"bindings." + name + "." + deviceName + "\"";
      if (deviceName != "pad" && deviceName != "keyboard") {
        problems.push_back(where + " is not a device (keyboard or pad)");
        continue;
      }
      std::optional<Binding> binding = value.is_string() ? Binding::FromName(value.get<std::string>()) : std::nullopt;
      // Unknown names, values that are not strings and presses from the other device's side all
      // end here.
      if (!binding || binding->IsPad() != (device == BindingDevice::Pad)) {
        problems.push_back(where + " is " + value.dump() + ", not a " +
                           (device == BindingDevice::Pad ? "pad button (GamepadA...)" : "key or mouse button"));
        continue;
      }
      bool clash = false;
      // Only slots the file has set can clash. If the file just puts Pause on Q, LockOn holds Q
      // merely by default, so Rebind swaps it to Escape. A press held by a set slot is refused
      // before Rebind, so later entries cannot move earlier ones.
      for (int other = 0; other < kInputActionCount; ++other)
        if (other != static_cast<int>(*action) && taken[static_cast<std::size_t>(other)][Index(device)] &&
            out.Get(static_cast<InputAction>(other), device) == *binding)
          clash = true;
      if (clash) {
        problems.push_back(where + " is " + value.dump() + ", which another action already has");
        continue;
      }
      out.Rebind(*action, device, *binding);
      taken[Index(*action)][Index(device)] = true;
    }
  }
  return out;
}

}  // namespace rb
