// FighterMeshes: the meshes fighters are drawn with, built once per Engine and shared by every fighter so
// that the renderer draws each of them in one batch: a limb per bone, the headgear, the belt and the
// weapons. Body meshes are built for a skeleton of scale 1 and sized per fighter by the renderer's mesh
// scale, so fighters of every build share them. Limbs are white: each fighter's materials colour them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include "content/ContentData.h"

namespace rb {

class Engine;
class Mesh;
class SceneObject;
class Skeleton;

// Where each weapon's striking part sits in the hand's frame: the meshes are built around these and the
// colliders cover them, so what looks like a hit is one.
namespace weapongeo {
inline constexpr glm::vec3 kFistCentre{0.0f, -0.045f, 0.02f};
inline constexpr float kFistRadius = 0.08f;
inline constexpr float kSwordBladeStart = 0.1f;  // along +Z
inline constexpr float kSwordBladeEnd = 0.95f;
inline constexpr glm::vec3 kSwordBox{0.07f, 0.05f, kSwordBladeEnd - kSwordBladeStart};
inline constexpr float kAxeHaftEnd = 0.8f;
inline constexpr glm::vec3 kAxeHeadCentre{0.0f, 0.0f, 0.68f};
inline constexpr glm::vec3 kAxeHeadBox{0.06f, 0.38f, 0.24f};  // both bits, across the haft
inline constexpr float kMaceHaftEnd = 0.6f;
inline constexpr glm::vec3 kMaceHeadCentre{0.0f, 0.0f, 0.62f};
inline constexpr float kMaceHeadRadius = 0.13f;
inline constexpr float kPitchforkButt = -0.5f;
inline constexpr float kPitchforkTinesStart = 1.05f;
inline constexpr float kPitchforkTinesEnd = 1.33f;
inline constexpr glm::vec3 kPitchforkTinesBox{0.24f, 0.08f, kPitchforkTinesEnd - kPitchforkTinesStart + 0.04f};
}  // namespace weapongeo

class FighterMeshes {
 public:
  using MeshPtr = std::shared_ptr<const Mesh>;

  static FighterMeshes& Of(Engine& engine);

  // In the bone's own frame, from its joint along its axis, for a skeleton of scale 1.
  MeshPtr Limb(int bone);
  // On the head bone (scale 1); white where the fighter's accent colour shows, fixed colours for details.
  MeshPtr HeadgearMesh(Headgear headgear);
  MeshPtr Belt();  // around the pelvis, scale 1
  // Held in "Hand.R", the grip at the origin and the business end along +Z.
  MeshPtr Weapon(std::string_view weaponId);

  // Puts the limb meshes on the skeleton's bones in the look's colours, the headgear on the head and the
  // belt on the pelvis, each sized to the look's scale.
  void Dress(Skeleton& skeleton, const FighterLook& look);
  // The weapon's mesh on its object (nothing for an unknown id).
  void DressWeapon(SceneObject& weapon, std::string_view weaponId);

 private:
  MeshPtr Cached(const std::string& key, Mesh (*build)(int), int index);
  std::map<std::string, MeshPtr, std::less<>> meshes;
};

}  // namespace rb
