#include "menus/ShopPreview.h"

#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/ui/TextLabel.h"
#include "shops/SkinsShop.h"
#include "shops/WeaponShop.h"

namespace rb {

void ShopPreview::OnAfterFrame() {
  std::string skin = skinsShop ? skinsShop->selectedSkinId : std::string();
  std::string weapon = weaponShop ? weaponShop->selectedWeaponId : std::string();
  if (shown && skin == shownSkin && weapon == shownWeapon) return;
  Show(skin, weapon);
}

void ShopPreview::Show(const std::string& skin, const std::string& weapon) {
  shown = true;
  shownSkin = skin;
  shownWeapon = weapon;
  if (SceneObject* old = fighter.Get()) old->SetActive(false);
  fighter.Reset();
  if (TextLabel* label = nameText.Get()) {
    if (skin.empty())
      label->SetText("");
    else
      label->SetKey("skin." + skin);
  }
  for (const Model& m : models) {
    if (m.skin == skin && m.weapon == weapon && m.object) {
      m.object->SetActive(true);
      fighter = m.object;
      return;
    }
  }
  if (fighters.empty()) return;
  TemplateRef chosen = fighters.front().second;
  for (const auto& [id, tpl] : fighters)
    if (id == skin) chosen = tpl;
  if (!chosen) return;
  glm::quat facing = glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0.0f, 1.0f, 0.0f));
  SceneObject& made = GetScene().Instantiate(*chosen, position, facing, nullptr);
  if (prepare) prepare(made);
  fighter = &made;
  models.push_back({skin, weapon, fighter});
}

void ShopPreview::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["shownSkin"] = shownSkin;
  out["shownWeapon"] = shownWeapon;
  out["fighter"] = fighter ? nlohmann::json(fighter->Path()) : nlohmann::json();
  out["models"] = models.size();
}

}  // namespace rb
