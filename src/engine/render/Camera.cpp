/*
 * Turns the camera's object pose and lens settings into matrices, and uses those to go between
 * world points and screen pixels. WorldToScreenPoint and ScreenPointToRay build both matrices
 * afresh on each call, so they follow the object's current pose with nothing cached to refresh.
 * FindMain picks among the scene's active cameras.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace rb {

namespace {
// Our objects look along +Z with right at -X; GL's eye space looks along -Z with right at +X.
// A half turn about Y maps one to the other.
const glm::mat4 kEyeFromObject =
    glm::mat4(glm::vec4(-1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, -1, 0), glm::vec4(0, 0, 0, 1));
}  // namespace

void Camera::SetFieldOfView(float degrees) { fieldOfView = std::clamp(degrees, 1.0f, 179.0f); }

void Camera::SetClipPlanes(float nearPlane, float farPlane) {
  // Near is settled first because far is measured against it: near 5 with far 2 gives far 5.05, so
  // the projection never divides by a zero depth range.
  nearClip = std::max(nearPlane, 0.001f);
  farClip = std::max(farPlane, nearClip * 1.01f);
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = GetTransform();
  // Scale is left out, so a scaled object does not distort the view.
  glm::mat4 world = glm::translate(glm::mat4(1.0f), t.Position()) * glm::mat4_cast(t.Rotation());
  return kEyeFromObject * glm::inverse(world);
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
  return glm::perspective(glm::radians(fieldOfView), std::max(aspect, 1e-4f), nearClip, farClip);
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& world, const glm::vec2& size) const {
  glm::vec4 eye = ViewMatrix() * glm::vec4(world, 1.0f);
  glm::vec4 clip = ProjectionMatrix(size.x / std::max(size.y, 1.0f)) * eye;
  // A point level with the eye has w near 0; the substitute keeps the division finite.
  float w = std::abs(clip.w) > 1e-6f ? clip.w : 1e-6f;
  glm::vec2 ndc(clip.x / w, clip.y / w);
  return {(ndc.x * 0.5f + 0.5f) * size.x, (ndc.y * 0.5f + 0.5f) * size.y, -eye.z};
}

Ray Camera::ScreenPointToRay(const glm::vec2& screen, const glm::vec2& size) const {
  glm::vec2 ndc(screen.x / std::max(size.x, 1.0f) * 2.0f - 1.0f, screen.y / std::max(size.y, 1.0f) * 2.0f - 1.0f);
  glm::mat4 inv = glm::inverse(ProjectionMatrix(size.x / std::max(size.y, 1.0f)) * ViewMatrix());
  glm::vec4 nearPoint = inv * glm::vec4(ndc, -1.0f, 1.0f);
  glm::vec4 farPoint = inv * glm::vec4(ndc, 1.0f, 1.0f);
  glm::vec3 a = glm::vec3(nearPoint) / nearPoint.w, b = glm::vec3(farPoint) / farPoint.w;
  // The ray starts at the eye, not on the near plane, so hit distances count from the camera.
  return {GetTransform().Position(), glm::normalize(b - a)};
}

Camera* Camera::FindMain(const Scene& scene) {
  const std::vector<Camera*>& cameras = scene.Kept<Camera>();
  Camera* tagged = nullptr;
  Camera* first = nullptr;
  // Only a flagged camera ends the search early; the tagged and first ones are remembered as
  // fallbacks, and null means none is active.
  for (Camera* c : cameras) {
    if (!c->IsActiveAndEnabled()) continue;
    if (c->IsMain()) return c;
    if (!tagged && c->Object().Tag() == "MainCamera") tagged = c;
    if (!first) first = c;
  }
  return tagged ? tagged : first;
}

void Camera::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["fieldOfView"] = fieldOfView;
}

}  // namespace rb
