// Light: the sun (shining along its object's +Z) with the sky's hemisphere light and the distance fog.
// One per scene is used: the first active one.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"

namespace rb {

class Scene;

class Light : public Behaviour {
  RB_BEHAVIOUR(Light)
 public:
  // Sun. Colours are sRGB; intensity scales the sun colour.
  const glm::vec3& Colour() const { return colour; }
  float Intensity() const { return intensity; }
  void SetSun(const glm::vec3& srgb, float value) {
    colour = srgb;
    intensity = value;
  }
  glm::vec3 Direction() const;                  // the way the light travels, unit length
  void SetDirection(const glm::vec3& towards);  // turns the object

  // Hemisphere ambient: surfaces facing up take the sky colour, facing down the ground colour.
  const glm::vec3& AmbientSky() const { return ambientSky; }
  const glm::vec3& AmbientGround() const { return ambientGround; }
  float AmbientIntensity() const { return ambientIntensity; }
  void SetAmbient(const glm::vec3& sky, const glm::vec3& ground, float value = 1.0f) {
    ambientSky = sky;
    ambientGround = ground;
    ambientIntensity = value;
  }

  // Fog from `start` to `end` metres from the camera; an end of 0 turns it off. Match the camera's
  // clear colour so the horizon melts into the sky.
  const glm::vec3& FogColour() const { return fogColour; }
  float FogStart() const { return fogStart; }
  float FogEnd() const { return fogEnd; }
  void SetFog(const glm::vec3& srgb, float start, float end);

  bool CastsShadows() const { return shadows; }
  void SetShadows(bool value) { shadows = value; }
  float ShadowDistance() const { return shadowDistance; }  // how far from the camera shadows reach
  void SetShadowDistance(float metres);

  static Light* FindSun(const Scene& scene);

 private:
  glm::vec3 colour{1.0f, 0.93f, 0.80f};  // warm afternoon sun
  float intensity = 1.15f;
  glm::vec3 ambientSky{0.55f, 0.65f, 0.80f};
  glm::vec3 ambientGround{0.40f, 0.33f, 0.26f};
  float ambientIntensity = 0.55f;
  glm::vec3 fogColour{0.55f, 0.70f, 0.85f};
  float fogStart = 40.0f;
  float fogEnd = 140.0f;
  bool shadows = true;
  float shadowDistance = 30.0f;
};

}  // namespace rb
