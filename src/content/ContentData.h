// ContentData: the tunable numbers and looks of the game's content, read from assets/: the weapons'
// damage (weapons/weapons.json), the player skins (fighters/skins.json), the enemy kinds
// (fighters/enemies.json), each level scene's win money (levels/levels.json) and the enemy line-ups
// per player level (levels/lineups.json). Meshes, colliders and layouts stay in code; what a designer
// tunes lives here. A bad file is refused whole with a message naming the file and the field.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace rb {

// The five weapon ids, shared with the weapon shop and the player's weapon sets.
inline constexpr std::string_view kWeaponHands = "hands";
inline constexpr std::string_view kWeaponSword = "sword";
inline constexpr std::string_view kWeaponAxe = "axe";
inline constexpr std::string_view kWeaponMace = "mace";
inline constexpr std::string_view kWeaponPitchforks = "pitchforks";
inline constexpr std::string_view kWeaponIds[] = {kWeaponHands, kWeaponSword, kWeaponAxe, kWeaponMace,
                                                  kWeaponPitchforks};

// Headgear a fighter can wear; each has its own mesh.
enum class Headgear { None, Helmet, Horned, Hood, Tricorn, Galea, StrawHat, Bandana, Crown, Cap };

struct WeaponSpec {
  std::string id;
  float damage = 10.0f;  // health points per hit
};

// Colours are sRGB, as picked.
struct FighterLook {
  glm::vec4 skin{1.0f};
  glm::vec4 shirt{1.0f};
  glm::vec4 pants{1.0f};
  glm::vec4 boots{1.0f};
  glm::vec4 accent{1.0f};  // belt, gloves, trims and the headgear's colour
  Headgear headgear = Headgear::None;
  float scale = 1.0f;  // the skeleton's scale: the fighter's build
};

struct SkinSpec {
  std::string id;  // the skin shop's id
  FighterLook look;
};

struct EnemySpec {
  std::string id;
  std::string weapon;  // hands, sword, axe or pitchforks (enemies have no mace)
  float hP = 100.0f;
  float walkSpeed = 2.0f;
  float attackDistance = 1.4f;
  float attackCooldown = 1.5f;
  bool sleep = true;  // death mode: limp (true) or falling
  FighterLook look;
};

struct LevelSpec {
  std::string scene;  // "Game" ... "Game 4"
  float moneyaddWin = 0.0f;
};

struct LineUpSpec {
  std::int32_t level = 0;
  std::vector<std::string> enemies;  // enemy ids, placed at the scene's spawn points in order
};

struct ContentData {
  static constexpr int kMaxLineUp = 6;      // every arena has at least this many enemy spawn points
  static constexpr int kLineUpLevels = 50;  // line-ups exist for player levels 1 to this
  // Past the last authored line-up, each further level trades one more of its weakest enemies for
  // one of the two toughest kinds; after kMaxLineUp such levels the line-up stays as it is, and the
  // match manager uses the last line-up for every level beyond.
  static constexpr int kGeneratedLineUps = kMaxLineUp;

  std::vector<WeaponSpec> weapons;
  std::vector<SkinSpec> skins;  // entry 0 is the fallback
  std::vector<EnemySpec> enemies;
  std::vector<LevelSpec> levels;
  std::vector<LineUpSpec> lineUps;  // authored ones, then the generated ones, by rising level

  // Reads every file under `assets`. False with `error` naming the file and the field on the first
  // fault; `out` is left as it was then.
  static bool Load(const std::filesystem::path& assets, ContentData& out, std::string& error);

  const WeaponSpec* FindWeapon(std::string_view id) const;
  const EnemySpec* FindEnemy(std::string_view id) const;
  const LevelSpec* FindLevel(std::string_view scene) const;
};

}  // namespace rb
