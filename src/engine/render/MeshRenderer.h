// MeshRenderer: draws a mesh with a material at its object's transform, with a per-instance tint and a
// hit flash. Instances sharing a mesh are drawn together, so share meshes between fighters and props.
#pragma once

#include <glm/glm.hpp>

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace rb {

class MeshRenderer : public Behaviour {
  RB_BEHAVIOUR(MeshRenderer)
 public:
  MeshRenderer() = default;
  MeshRenderer(std::shared_ptr<const Mesh> mesh, Material material);

  const std::shared_ptr<const Mesh>& GetMesh() const { return mesh; }
  void SetMesh(std::shared_ptr<const Mesh> value) { mesh = std::move(value); }
  // A placement of the mesh inside its object, applied before the object's transform. It lets many
  // objects share one mesh at different sizes (fighters of several builds on one limb mesh each),
  // which keeps them in one draw call, where a mesh built per size would each cost one.
  const glm::mat4& MeshPose() const { return meshPose; }
  void SetMeshPose(const glm::mat4& pose);
  void SetMeshScale(float scale);  // the common case: the same shape, bigger or smaller
  bool HasMeshPose() const { return posed; }

  const Material& GetMaterial() const { return material; }
  Material& EditMaterial() { return material; }
  void SetMaterial(const Material& value) { material = value; }

  // Multiplies the material colour of this instance only (skins, team colours); sRGB.
  const glm::vec4& Tint() const { return tint; }
  void SetTint(const glm::vec4& value) { tint = value; }

  // Washes the surface towards `colour`, fading out over `seconds` of game time (a hit reads at once).
  void Flash(const glm::vec3& colour, float seconds);
  // How strongly the flash shows now, 0 to 1.
  float FlashAmount() const;
  const glm::vec3& FlashColour() const { return flashColour; }

  // The share of its pixels drawn, 0 to 1, in a dither pattern (1: solid; a body in the camera's way
  // is drawn at less).
  float Fade() const { return fade; }
  void SetFade(float value) { fade = value; }

  void Describe(nlohmann::json& out) const override;

 private:
  std::shared_ptr<const Mesh> mesh;
  glm::mat4 meshPose{1.0f};
  bool posed = false;  // meshPose is not the identity
  Material material;
  glm::vec4 tint{1.0f};
  glm::vec3 flashColour{1.0f};
  double flashStart = -1.0;  // game time the flash began; negative when none
  float flashSeconds = 0.0f;
  float fade = 1.0f;
};

// Adds a MeshRenderer to `object`: AddMesh(obj, Mesh::Box({1, 2, 1}), Material{Rgb(0xC8553D)}).
MeshRenderer& AddMesh(SceneObject& object, Mesh mesh, const Material& material = {});
MeshRenderer& AddMesh(SceneObject& object, std::shared_ptr<const Mesh> mesh, const Material& material = {});
// Flashes every mesh under `root` (a struck fighter).
void FlashAll(SceneObject& root, const glm::vec3& colour, float seconds);

}  // namespace rb
