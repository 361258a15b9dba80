// ArenaKit: the pieces the arenas are assembled from: invisible static colliders on the Ground layer,
// drawn props, spawn points, the sun and the sky. Scenery is drawn as a few merged meshes and collides
// as a few boxes, so it costs little to draw and less to simulate.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace rb {

class Scene;
class SceneObject;

namespace arena {

inline constexpr float kWallHeight = 3.0f;  // colliders stand taller than any fighter, whatever the look

glm::quat Yaw(float degrees);  // about +Y, turning +Z toward +X

// A static box collider on the Ground layer, `size` its full extent, centred at `centre`.
SceneObject& Solid(Scene& scene, const std::string& name, const glm::vec3& centre, const glm::vec3& size,
                   float yawDegrees = 0.0f);
// A static upright capsule (pillars, trunks, barrels): `height` end to end, standing on `base`.
SceneObject& Post(Scene& scene, const std::string& name, const glm::vec3& base, float radius, float height);
// The walkable floor: a box whose top is y = 0, `size` across in x and z.
SceneObject& Floor(Scene& scene, const glm::vec2& size, const glm::vec2& centre = glm::vec2(0.0f));
// A ring of wall boxes around the origin, `segments` of them, inner radius `radius`.
void WallRing(Scene& scene, const std::string& name, float radius, int segments, float thickness = 1.0f);
// A drawn mesh, no collider.
SceneObject& Prop(Scene& scene, const std::string& name, Mesh mesh, const Material& material,
                  const glm::vec3& position = glm::vec3(0.0f), const glm::quat& rotation = glm::quat(1, 0, 0, 0));
SceneObject& Prop(Scene& scene, const std::string& name, std::shared_ptr<const Mesh> mesh, const Material& material,
                  const glm::vec3& position = glm::vec3(0.0f), const glm::quat& rotation = glm::quat(1, 0, 0, 0));
// A spawn point at `position` facing `lookAt` on the floor plane.
SceneObject& SpawnPoint(Scene& scene, const std::string& name, const glm::vec3& position, const glm::vec3& lookAt);

struct Sky {
  glm::vec3 sky{0.55f, 0.7f, 0.85f};  // clear colour and fog, sRGB
  glm::vec3 sunDirection{0.5f, -0.8f, 0.4f};
  glm::vec3 sunColour{1.0f, 0.93f, 0.8f};
  float sunIntensity = 1.15f;
  glm::vec3 ambientSky{0.55f, 0.65f, 0.8f};
  glm::vec3 ambientGround{0.4f, 0.33f, 0.26f};
  float ambientIntensity = 0.55f;
  float fogStart = 30.0f;
  float fogEnd = 90.0f;
};
// The sun (named "Sun") and the camera's sky colour, which the level scene reads.
void Sun(Scene& scene, const Sky& sky);

// Colour helper: 0xRRGGBB as an opaque sRGB vector without alpha.
glm::vec3 Hex(unsigned rgb);

}  // namespace arena
}  // namespace rb
