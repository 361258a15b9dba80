/*
 * Holds what is needed to draw one instance of a mesh and works out its hit flash from the game
 * clock. Flash stores a colour, a start and a length; FlashAmount derives the strength on demand,
 * so the fade needs no update per frame.
 */
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace rb {

MeshRenderer::MeshRenderer(std::shared_ptr<const Mesh> m, Material mat) : mesh(std::move(m)), material(mat) {}

void MeshRenderer::SetMeshPose(const glm::mat4& pose) {
  meshPose = pose;
  posed = pose != glm::mat4(1.0f);
}

// The mat3 puts the scale on its diagonal and the mat4 leaves w at 1: a scale of 2 gives diag(2,
// 2, 2, 1).
void MeshRenderer::SetMeshScale(float scale) { SetMeshPose(glm::mat4(glm::mat3(scale))); }

void MeshRenderer::Flash(const glm::vec3& colour, float seconds) {
  flashColour = colour;
  flashSeconds = std::max(seconds, 0.0f);
  flashStart = GetTime().GameTime();
}

// Halfway through a 0.2 second flash, t is 0.5, k is 0.5 and the result 0.25. A zero length
// returns early, before the division.
float MeshRenderer::FlashAmount() const {
  if (flashStart < 0.0 || flashSeconds <= 0.0f) return 0.0f;
  double t = (GetTime().GameTime() - flashStart) / flashSeconds;
  if (t < 0.0 || t >= 1.0) return 0.0f;
  float k = 1.0f - static_cast<float>(t);
  return k * k;  // a quick fall-off: bright at the blow, gone soon after
}

void MeshRenderer::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["triangles"] = mesh ? mesh->TriangleCount() : 0;
}

MeshRenderer& AddMesh(SceneObject& object, Mesh mesh, const Material& material) {
  return object.AddComponent<MeshRenderer>(std::make_shared<const Mesh>(std::move(mesh)), material);
}

MeshRenderer& AddMesh(SceneObject& object, std::shared_ptr<const Mesh> mesh, const Material& material) {
  return object.AddComponent<MeshRenderer>(std::move(mesh), material);
}

void FlashAll(SceneObject& root, const glm::vec3& colour, float seconds) {
  root.ForEachInChildren<MeshRenderer>([&](MeshRenderer& r) { r.Flash(colour, seconds); }, true);
}

}  // namespace rb
