/*
 * Reads the saved weapon id once, at the first frame, and switches the model's objects to match
 * it: the objects of all sets are hidden, then the first set with that id is shown and its event
 * fired. The applied id stays in `equipped` for Describe, even when no set matches it.
 */
#include "shops/PlayerWeaponManager.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "platform/PrefsStore.h"

namespace rb {

void PlayerWeaponManager::OnFirstFrame() {
  std::string id;
  if (const PrefsStore* prefs = GetEngine().Service<PrefsStore>())
    id = keys::ReadDefaultOnly(*prefs, keys::kSelectedWeapon);
  // Nothing saved yet: the model's first set stands in, without saving it.
  if (id.empty() && !availableWeapons.empty() && !availableWeapons.front().weaponId.empty()) {
    id = availableWeapons.front().weaponId;
    GetLog().Warning(
        "Не найдено сохраненное оружие (ключ: selected_weapon), используется первое из списка PlayerWeaponManager: " +
        id);
  }
  ApplyWeaponVisuals(id);
}

void PlayerWeaponManager::ApplyWeaponVisuals(const std::string& weaponIdToEquip) {
  equipped = weaponIdToEquip;
  // Hiding everything before showing anything keeps an object shared by two sets visible. A single
  // pass that hid each non-matching set could switch it off again after the matching set had shown
  // it.
  for (const PlayerWeaponSet& set : availableWeapons)
    for (const Ref<SceneObject>& object : set.weaponObjects)
      if (SceneObject* o = object.Get()) o->SetActive(false);

  if (weaponIdToEquip.empty()) return;  // an empty id never matches, not even an empty set id
  for (PlayerWeaponSet& set : availableWeapons) {
    if (set.weaponId != weaponIdToEquip) continue;
    for (const Ref<SceneObject>& object : set.weaponObjects) {
      if (SceneObject* o = object.Get()) {
        o->SetActive(true);
      } else {
        // A null object is only reported; the rest of the set is still shown and the event still
        // fires.
        GetLog().Warning("Найден null объект в наборе оружия с ID: " + set.weaponId);
      }
    }
    if (set.weaponObjects.empty())
      GetLog().Warning("Найден набор оружия с ID: " + set.weaponId +
                       ", но список объектов (weaponObjects) пуст или null.");
    GetLog().Info("Вызываем onWeaponEquipped для ID: " + set.weaponId);
    // Fired after the objects are active, so a listener finds the weapon already showing.
    set.onWeaponEquipped.Invoke();
    return;  // later sets with the same id stay hidden
  }
  GetLog().Error("Не найден набор оружия (PlayerWeaponSet) с ID: '" + weaponIdToEquip +
                 "' в списке availableWeapons на '" + Object().Name() + "'!");
}

void PlayerWeaponManager::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  nlohmann::json sets = nlohmann::json::array();
  for (const PlayerWeaponSet& set : availableWeapons) {
    nlohmann::json objects = nlohmann::json::array();
    // A null reference is written as JSON null, so the array keeps one element for each configured
    // object.
    for (const Ref<SceneObject>& object : set.weaponObjects)
      objects.push_back(object ? nlohmann::json(object->Path()) : nlohmann::json());
    sets.push_back({{"weaponId", set.weaponId},
                    {"weaponObjects", objects},
                    {"onWeaponEquipped", set.onWeaponEquipped.ListenerCount()}});
  }
  out["availableWeapons"] = sets;
  out["SelectedWeaponKey"] = SelectedWeaponKey;
  out["equipped"] = equipped;
}

}  // namespace rb
