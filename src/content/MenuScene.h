// MenuScene: the "Menu" scene: the title, the player's level, the wallet and its bonus, the four
// levels with their locks and the loading wait, the weapon and skin shops, the settings and quitting.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace rb {

class Scene;

// One weapon of the shop; the ids match the weapon sets on the player's models.
struct MenuWeapon {
  std::string id;
  int price = 0;
};

// One skin of the shop; the ids match the player skin templates of the levels.
struct MenuSkin {
  std::string id;
  glm::vec4 colour{1.0f};  // the entry's swatch
};

struct MenuSceneOptions {
  std::vector<MenuWeapon> weapons = DefaultWeapons();
  // Empty: the player skins of the content (fighters/skins.json), else DefaultSkins().
  std::vector<MenuSkin> skins;

  // hands, sword, axe, mace, pitchforks: hands free, the prices rising to the pitchforks.
  static std::vector<MenuWeapon> DefaultWeapons();
  // The shipped skins, for a menu built without the content.
  static std::vector<MenuSkin> DefaultSkins();
};

// Level lock keys, one per locked level (2, 3 and 4).
std::string LevelLockKeyName(int level);

void BuildMenuScene(Scene& scene, const MenuSceneOptions& options = {});

}  // namespace rb
