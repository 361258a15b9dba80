/*
 * Builds arena pieces as scene objects, each helper creating one object, placing it and adding its
 * collider, mesh or light. Colliders and drawn meshes are kept on separate objects: Solid, Post
 * and Floor add nothing visible, and Prop adds nothing to collide with. WallRing goes through
 * Solid for each segment, so its boxes share Solid's layer and material.
 */
#include "content/ArenaKit.h"

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/render/Colour.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

namespace rb::arena {

glm::quat Yaw(float degrees) { return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0)); }

SceneObject& Solid(Scene& scene, const std::string& name, const glm::vec3& centre, const glm::vec3& size,
                   float yawDegrees) {
  SceneObject& o = scene.CreateObject(name);
  o.SetLayer(Layers::kGround);
  o.GetTransform().SetPositionAndRotation(centre, Yaw(yawDegrees));
  o.AddComponent<Collider>().SetBox(size).SetMaterial(0.3f, 0.0f);
  return o;
}

// The object sits at the base and the collider is shifted up by half the height. A capsule cannot
// be shorter than its two round ends, so radius 0.5 with height 0.6 gets a length of 1.0.
SceneObject& Post(Scene& scene, const std::string& name, const glm::vec3& base, float radius, float height) {
  SceneObject& o = scene.CreateObject(name);
  o.SetLayer(Layers::kGround);
  o.GetTransform().SetPosition(base);
  o.AddComponent<Collider>()
      .SetCapsule(radius, std::max(height, 2.0f * radius), Axis::Y, {0, height * 0.5f, 0})
      .SetMaterial(0.3f, 0.0f);
  return o;
}

SceneObject& Floor(Scene& scene, const glm::vec2& size, const glm::vec2& centre) {
  SceneObject& o = scene.CreateObject("Floor");
  o.SetLayer(Layers::kGround);
  // The box is 1 thick, so a centre at -0.5 puts its top at y = 0.
  o.GetTransform().SetPosition({centre.x, -0.5f, centre.y});
  o.AddComponent<Collider>().SetBox({size.x, 1.0f, size.y}).SetMaterial(0.7f, 0.0f);
  return o;
}

void WallRing(Scene& scene, const std::string& name, float radius, int segments, float thickness) {
  // Length is measured at the outer radius, where the gaps would be widest: radius 10, thickness 1
  // and 4 segments give 2 * 11 * tan(45°) + 0.2 = 22.2. At least 3 segments are needed, since with
  // 2 the tangent is taken at 90 degrees.
  const float step = 6.2831853f / static_cast<float>(segments);
  // Each segment is a little longer than its chord so the ring has no gaps at the joints.
  const float length = 2.0f * (radius + thickness) * std::tan(step * 0.5f) + 0.2f;
  for (int i = 0; i < segments; ++i) {
    float a = step * static_cast<float>(i);
    // Half a thickness beyond the radius keeps the inner face on it. Angle 0 is +Z and 90 degrees
    // is +X, the way Yaw turns, so each box's thin side points outward.
    glm::vec3 at(std::sin(a) * (radius + thickness * 0.5f), kWallHeight * 0.5f,
                 std::cos(a) * (radius + thickness * 0.5f));
    Solid(scene, name, at, {length, kWallHeight, thickness}, glm::degrees(a));
  }
}

SceneObject& Prop(Scene& scene, const std::string& name, Mesh mesh, const Material& material, const glm::vec3& position,
                  const glm::quat& rotation) {
  SceneObject& o = scene.CreateObject(name);
  o.GetTransform().SetPositionAndRotation(position, rotation);
  AddMesh(o, std::move(mesh), material);
  return o;
}

// Takes a shared mesh, so many props can draw the same one without a copy each.
SceneObject& Prop(Scene& scene, const std::string& name, std::shared_ptr<const Mesh> mesh, const Material& material,
                  const glm::vec3& position, const glm::quat& rotation) {
  SceneObject& o = scene.CreateObject(name);
  o.GetTransform().SetPositionAndRotation(position, rotation);
  AddMesh(o, std::move(mesh), material);
  return o;
}

SceneObject& SpawnPoint(Scene& scene, const std::string& name, const glm::vec3& position, const glm::vec3& lookAt) {
  SceneObject& o = scene.CreateObject(name);
  glm::vec3 facing = lookAt - position;
  // Dropping the height difference keeps the spawned facing level; lookAt must differ from
  // position in x or z to give a direction.
  facing.y = 0.0f;
  o.GetTransform().SetPositionAndRotation(position, LookRotation(facing));
  return o;
}

void Sun(Scene& scene, const Sky& sky) {
  SceneObject& o = scene.CreateObject("Sun");
  Light& light = o.AddComponent<Light>();
  light.SetDirection(sky.sunDirection);
  light.SetSun(sky.sunColour, sky.sunIntensity);
  light.SetAmbient(sky.ambientSky, sky.ambientGround, sky.ambientIntensity);
  // Fog takes the sky colour, so distant scenery fades into the background.
  light.SetFog(sky.sky, sky.fogStart, sky.fogEnd);
}

glm::vec3 Hex(unsigned rgb) { return glm::vec3(Rgb(rgb)); }

}  // namespace rb::arena
