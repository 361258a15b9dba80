// SavedKeys: every key the game keeps in the preference store, with its type and defaults, and
// the typed readers and writers all game code goes through. No other file spells a key's name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "match/IdList.h"
#include "platform/PrefsStore.h"

namespace rb::keys {

// A saved key. `readDefault` is what a get falls back to when the key is stored with another
// type, or for default-only readers when it is missing; `firstStart` is what a presence-first
// reader uses when the key is missing, without reading it.
template <typename T>
struct SavedKey {
  std::string_view name;
  T readDefault;
  T firstStart;
};
using BoolKey = SavedKey<bool>;
using IntKey = SavedKey<std::int32_t>;
using FloatKey = SavedKey<float>;
using StringKey = SavedKey<std::string_view>;

// A string key holding an IdList. Its first-start set comes from the shop's configured list, so
// readers pass it in.
struct IdListKey {
  std::string_view name;
};

// --- The keys -------------------------------------------------------------------------------------
inline constexpr IntKey kMoney{"money", 0, 0};  // the whole amount
// "levelup" decides for all three level keys: when it is missing the player is level 1 with 0 of
// 100 points, whatever the other two hold.
inline constexpr IntKey kLevelUp{"levelup", 0, 1};
inline constexpr IntKey kLevelUpPoints{"levelup_points", 0, 0};
inline constexpr IntKey kLevelUpMaxPoints{"levelup_maxpoints", 100, 100};
inline constexpr IntKey kLevel{"level", 0, 0};  // the level last chosen in the menu; nothing reads it
inline constexpr StringKey kSelectedSkin{"selected_skin", "", ""};
inline constexpr IdListKey kUnlockedSkins{"unlocked_skins"};
inline constexpr IdListKey kPurchasedWeapons{"purchased_weapons"};
inline constexpr StringKey kSelectedWeapon{"selected_weapon", "", ""};
inline constexpr BoolKey kSound{"sound", true, true};
// First start: the system language when the catalogue knows it, else the catalogue's first.
inline constexpr StringKey kLanguage{"language", "", ""};
// First start keeps the camera's configured sensitivity; 2 is the camera's own default.
inline constexpr FloatKey kCameraSensivity{"CameraSensivity", 2.0f, 2.0f};

// Level locks: each lock's key name comes from its scene; only its presence counts.
inline constexpr std::int32_t kLevelUnlockedValue = 1;
// `prefsName` must outlive the key (it is the lock's configured field).
constexpr IntKey LevelLockKey(std::string_view prefsName) { return {prefsName, 0, 0}; }

inline constexpr std::array<std::string_view, 12> kFixedNames{
    kMoney.name,          kLevelUp.name,      kLevelUpPoints.name, kLevelUpMaxPoints.name,
    kLevel.name,          kSelectedSkin.name, kUnlockedSkins.name, kPurchasedWeapons.name,
    kSelectedWeapon.name, kSound.name,        kLanguage.name,      kCameraSensivity.name};

// True for a name the table above uses; a level lock configured with one would clobber it.
constexpr bool IsFixedName(std::string_view name) {
  for (auto fixed : kFixedNames) {
    if (fixed == name) return true;
  }
  return false;
}

// --- Readers and writers --------------------------------------------------------------------------
template <typename T>
using ValueOf = std::conditional_t<std::is_same_v<T, std::string_view>, std::string, T>;

namespace detail {
inline bool Get(const PrefsStore& store, std::string_view name, bool fallback) { return store.GetBool(name, fallback); }
inline std::int32_t Get(const PrefsStore& store, std::string_view name, std::int32_t fallback) {
  return store.GetInt(name, fallback);
}
inline float Get(const PrefsStore& store, std::string_view name, float fallback) {
  return store.GetFloat(name, fallback);
}
inline std::string Get(const PrefsStore& store, std::string_view name, std::string_view fallback) {
  return store.GetString(name, fallback);
}
inline void Set(PrefsStore& store, std::string_view name, bool value) { store.SetBool(name, value, true); }
inline void Set(PrefsStore& store, std::string_view name, std::int32_t value) { store.SetInt(name, value, true); }
inline void Set(PrefsStore& store, std::string_view name, float value) { store.SetFloat(name, value, true); }
inline void Set(PrefsStore& store, std::string_view name, std::string_view value) {
  store.SetString(name, value, true);
}
}  // namespace detail

template <typename T>
bool Has(const PrefsStore& store, const SavedKey<T>& key) {
  return store.HasKey(key.name);
}
inline bool Has(const PrefsStore& store, const IdListKey& key) { return store.HasKey(key.name); }

// Presence first: the stored value (or readDefault if stored with another type) when the key is
// there; `firstStart` without reading when it is not.
template <typename T>
ValueOf<T> ReadPresenceFirst(const PrefsStore& store, const SavedKey<T>& key, std::type_identity_t<T> firstStart) {
  if (!store.HasKey(key.name)) return ValueOf<T>(firstStart);
  return detail::Get(store, key.name, key.readDefault);
}
template <typename T>
ValueOf<T> ReadPresenceFirst(const PrefsStore& store, const SavedKey<T>& key) {
  return ReadPresenceFirst(store, key, key.firstStart);
}
// A present id list is parsed even when it is "" (the empty set); a missing one is `firstStart`.
inline IdList ReadPresenceFirst(const PrefsStore& store, const IdListKey& key, const IdList& firstStart) {
  if (!store.HasKey(key.name)) return firstStart;
  return IdList::Parse(store.GetString(key.name, ""));
}

// Default only: a get with readDefault, no presence test.
template <typename T>
ValueOf<T> ReadDefaultOnly(const PrefsStore& store, const SavedKey<T>& key) {
  return detail::Get(store, key.name, key.readDefault);
}

// Every game write passes the important flag: a changed value reaches the disk at once.
template <typename T>
void Write(PrefsStore& store, const SavedKey<T>& key, std::type_identity_t<T> value) {
  detail::Set(store, key.name, value);
}
inline void Write(PrefsStore& store, const IdListKey& key, const IdList& ids) {
  store.SetString(key.name, ids.Join(), true);
}

}  // namespace rb::keys
