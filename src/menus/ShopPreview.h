// ShopPreview: the fighter the shops are dressing. It stands the player's fighter for the skin selected
// in the skin shop on the menu's stage, holding the weapon equipped in the weapon shop. The fighter's
// weapon-set manager reads the saved weapon when the model starts, so each pair of skin and weapon gets
// a model of its own the first time it is shown; models not shown wait hidden until the menu is left,
// which also keeps every physics body alive for the whole menu. A model whose weapon would reach past the
// preview's frame (the long pitchforks) is stood further back, and shifted, until all of it is inside.
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"

namespace rb {

class LayoutRect;
class SceneObject;
class SkinsShop;
class TextLabel;
class WeaponShop;

class ShopPreview : public Behaviour {
  RB_BEHAVIOUR(ShopPreview)
 public:
  Ref<SkinsShop> skinsShop;
  Ref<WeaponShop> weaponShop;
  // The player's fighter for each skin id; the first one stands in for an id without a template.
  std::vector<std::pair<std::string, TemplateRef>> fighters;
  // Turns a fresh fighter into a mannequin (no health, no controls, no falling); set by the scene.
  std::function<void(SceneObject& fighter)> prepare;
  Ref<TextLabel> nameText;        // the skin's name, from the key "skin.<id>"
  Ref<LayoutRect> frame;          // the pane the model shows through; none: the model stays where it is put
  float frameBottomInset = 0.0f;  // canvas units at the frame's bottom kept free (the name)
  glm::vec3 position{0.0f};
  float yawDegrees = 0.0f;

  SceneObject* Fighter() const { return fighter.Get(); }
  int ModelCount() const { return static_cast<int>(models.size()); }
  const std::string& ShownSkin() const { return shownSkin; }
  const std::string& ShownWeapon() const { return shownWeapon; }

  void OnAfterFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  void Show(const std::string& skin, const std::string& weapon);
  void FitIntoFrame(SceneObject& model);

  struct Model {
    std::string skin;
    std::string weapon;
    Ref<SceneObject> object;
    int framesShown = 0;  // it is fitted once its pose (and weapon) has been laid out
  };
  std::vector<Model> models;
  Ref<SceneObject> fighter;
  std::string shownSkin;
  std::string shownWeapon;
  bool shown = false;
};

}  // namespace rb
