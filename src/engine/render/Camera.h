// Camera: the eye the scene is drawn from. The main camera is the one flagged main, else the one on an
// object tagged "MainCamera", else the first active camera. It looks along its object's +Z.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"

namespace rb {

class Scene;

struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit length
};

class Camera : public Behaviour {
  RB_BEHAVIOUR(Camera)
 public:
  float FieldOfView() const { return fieldOfView; }  // vertical, degrees
  void SetFieldOfView(float degrees);
  float NearClip() const { return nearClip; }
  float FarClip() const { return farClip; }
  void SetClipPlanes(float nearPlane, float farPlane);          // keeps 0 < near < far
  const glm::vec4& ClearColour() const { return clearColour; }  // sRGB; the sky behind everything
  void SetClearColour(const glm::vec4& srgb) { clearColour = srgb; }
  bool IsMain() const { return main; }
  void SetMain(bool value) { main = value; }

  glm::mat4 ViewMatrix() const;
  glm::mat4 ProjectionMatrix(float aspect) const;

  // Screen points are in pixels from the bottom-left corner, y up, of a screen of `screenSize` pixels:
  // the space of the Input module and the UI. The result's z is the distance in front of the camera
  // (negative behind it).
  glm::vec3 WorldToScreenPoint(const glm::vec3& world, const glm::vec2& screenSize) const;
  Ray ScreenPointToRay(const glm::vec2& screen, const glm::vec2& screenSize) const;

  static Camera* FindMain(const Scene& scene);

  void Describe(nlohmann::json& out) const override;

 private:
  float fieldOfView = 60.0f;
  float nearClip = 0.1f;
  float farClip = 250.0f;
  glm::vec4 clearColour{0.55f, 0.70f, 0.85f, 1.0f};
  bool main = false;
};

}  // namespace rb
