/*
 * Turns keys into names and names back into keys. Both directions read one table laid out in the
 * enum's order, so a key's number is its index there; a lookup by name then falls back on a short
 * alias list and on two prefixed spellings of the digits.
 */
#include "engine/input/Key.h"

#include <array>
#include <cctype>
#include <string>

namespace rb {

namespace {

// clang-format off
constexpr std::array<std::string_view, kKeyCount> kNames = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Escape", "Enter", "KeypadEnter", "Space", "Tab", "Backspace", "Delete", "Insert", "Home", "End", "PageUp",
    "PageDown",
    "Up", "Down", "Left", "Right",
    "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt",
    "Backquote", "Minus", "Equals",
    "GamepadA", "GamepadB", "GamepadX", "GamepadY", "GamepadBack", "GamepadStart",
    "GamepadLeftShoulder", "GamepadRightShoulder", "GamepadUp", "GamepadDown", "GamepadLeft", "GamepadRight",
    "GamepadLeftTrigger", "GamepadRightTrigger",
};
// clang-format on
static_assert(kNames[kKeyCount - 1] == "GamepadRightTrigger", "one name for every key, in the enum's order");

struct Alias {
  std::string_view name;
  Key key;
};
// Kept in lower case because KeyFromName compares them with the lowered name as they stand; an
// entry with a capital would never match.
constexpr Alias kAliases[] = {
    {"return", Key::Enter},           {"esc", Key::Escape},       {"uparrow", Key::Up},  {"downarrow", Key::Down},
    {"leftarrow", Key::Left},         {"rightarrow", Key::Right}, {"`", Key::Backquote}, {"leftcontrol", Key::LeftCtrl},
    {"rightcontrol", Key::RightCtrl}, {"spacebar", Key::Space},
};

std::string Lower(std::string_view s) {
  std::string out(s);
  // tolower is only defined for unsigned char values and EOF, so a char that may be negative is
  // converted first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

// A number outside the table, Key::Count included, gives "None" instead of a read past the end.
std::string_view KeyName(Key key) {
  int i = static_cast<int>(key);
  return i >= 0 && i < kKeyCount ? kNames[static_cast<std::size_t>(i)] : std::string_view("None");
}

// Tries the table, the aliases and the digit spellings in that order. "Alpha7" misses the first
// two, has one character after its prefix, and becomes Digit0 + 7, which is Digit7.
std::optional<Key> KeyFromName(std::string_view name) {
  std::string lower = Lower(name);
  if (lower.empty() || lower == "none") return std::nullopt;
  for (int i = 1; i < kKeyCount; ++i)
    if (Lower(kNames[static_cast<std::size_t>(i)]) == lower) return static_cast<Key>(i);
  for (const Alias& a : kAliases)
    if (a.name == lower) return a.key;
  // "Alpha1" and "Digit1" name the number row.
  for (std::string_view prefix : {std::string_view("alpha"), std::string_view("digit")})
    if (lower.size() == prefix.size() + 1 && lower.starts_with(prefix) &&
        std::isdigit(static_cast<unsigned char>(lower.back())))
      return static_cast<Key>(static_cast<int>(Key::Digit0) + (lower.back() - '0'));
  return std::nullopt;
}

}  // namespace rb
