// "Game 3": a snowy castle yard: high crenellated walls with corner towers and a barred gate, a frozen
// fountain in the middle, crates and barrels by the walls, snow drifts in the corners. Cold and grey.
#include <cmath>
#include <string>

#include "content/ArenaKit.h"
#include "content/Arenas.h"
#include "engine/core/Scene.h"
#include "engine/render/Colour.h"

namespace rb {

using namespace arena;

namespace {
constexpr float kHalfX = 13.0f;
constexpr float kHalfZ = 11.0f;
constexpr float kWall = 5.0f;  // drawn height of the curtain walls
constexpr float kThick = 1.4f;

// A curtain wall along one side, its merlons on top and snow on the wall walk.
void Curtain(Mesh& stone, Mesh& snow, glm::vec3 centre, float length, float yaw) {
  stone.Append(Mesh::Box({length, kWall, kThick}).SetColour(Rgb(0x7C8490)),
               Placement(centre + glm::vec3(0, kWall * 0.5f, 0), Yaw(yaw)));
  glm::quat q = Yaw(yaw);
  int merlons = static_cast<int>(length / 1.6f);
  for (int i = 0; i < merlons; ++i) {
    float along = -length * 0.5f + 0.8f + 1.6f * static_cast<float>(i);
    glm::vec3 at = centre + q * glm::vec3(along, kWall + 0.4f, -kThick * 0.35f);
    stone.Append(Mesh::Box({0.9f, 0.8f, 0.5f}).SetColour(Rgb(i % 2 ? 0x737B86 : 0x6A727C)), Placement(at, q));
  }
  snow.Append(Mesh::Box({length, 0.12f, kThick * 0.7f}),
              Placement(centre + glm::vec3(0, kWall + 0.06f, 0) + q * glm::vec3(0, 0, 0.15f), q));
}
}  // namespace

ArenaLayout BuildCastleYard(Scene& scene) {
  Sky sky;
  sky.sky = Hex(0xC8D2DE);
  sky.sunDirection = {0.3f, -0.7f, -0.65f};
  sky.sunColour = Hex(0xE6ECF5);
  sky.sunIntensity = 0.95f;
  sky.ambientSky = Hex(0xC0D0E8);
  sky.ambientGround = Hex(0xB8C0CC);
  sky.ambientIntensity = 0.75f;
  sky.fogStart = 20.0f;
  sky.fogEnd = 70.0f;
  Sun(scene, sky);

  Floor(scene, {2 * kHalfX + 6, 2 * kHalfZ + 6});
  Prop(scene, "Snowfield", Mesh::Plane({160, 160}), Material{Rgb(0xEEF2F6), 0.9f, glm::vec3(0.0f), false});
  // Trodden paths across the yard, grey slush where the snow was shovelled.
  Mesh paths = Mesh::Box({2.4f, 0.02f, 2 * kHalfZ}).SetColour(Rgb(0xB4BCC6));
  paths.Append(Mesh::Box({2 * kHalfX, 0.02f, 2.4f}).SetColour(Rgb(0xB4BCC6)));
  Prop(scene, "Paths", paths, Material{Rgb(0xFFFFFF), 0.9f, glm::vec3(0.0f), false}, {0, 0.01f, 0});

  // Walls: colliders on the inner faces, the masonry drawn as one mesh, snow on the walks.
  Solid(scene, "Wall North", {0, kWall * 0.5f, kHalfZ + kThick * 0.5f}, {2 * kHalfX + 2 * kThick, kWall, kThick});
  Solid(scene, "Wall South", {0, kWall * 0.5f, -kHalfZ - kThick * 0.5f}, {2 * kHalfX + 2 * kThick, kWall, kThick});
  Solid(scene, "Wall East", {kHalfX + kThick * 0.5f, kWall * 0.5f, 0}, {kThick, kWall, 2 * kHalfZ});
  Solid(scene, "Wall West", {-kHalfX - kThick * 0.5f, kWall * 0.5f, 0}, {kThick, kWall, 2 * kHalfZ});
  Mesh stone, snow;
  Curtain(stone, snow, {0, 0, kHalfZ + kThick * 0.5f}, 2 * kHalfX + 2 * kThick, 180.0f);
  Curtain(stone, snow, {0, 0, -kHalfZ - kThick * 0.5f}, 2 * kHalfX + 2 * kThick, 0.0f);
  Curtain(stone, snow, {kHalfX + kThick * 0.5f, 0, 0}, 2 * kHalfZ, -90.0f);
  Curtain(stone, snow, {-kHalfX - kThick * 0.5f, 0, 0}, 2 * kHalfZ, 90.0f);
  // Round towers at the corners; their feet stand into the yard, so they collide too.
  for (float x : {-kHalfX, kHalfX})
    for (float z : {-kHalfZ, kHalfZ}) {
      stone.Append(Mesh::Cylinder(2.0f, 7.0f, 14).SetColour(Rgb(0x858D98)), Placement({x, 3.5f, z}));
      stone.Append(Mesh::Cone(2.4f, 2.6f, 14).SetColour(Rgb(0x4A5668)), Placement({x, 8.3f, z}));
      snow.Append(Mesh::Cone(1.2f, 0.9f, 14), Placement({x, 9.2f, z}));
      Post(scene, "Tower", {x, 0, z}, 2.0f, 7.0f);
    }
  // The barred gate in the south wall, behind the player's start.
  stone.Append(Mesh::Box({3.4f, 3.6f, 0.3f}).SetColour(Rgb(0x5A3E26)), Placement({0, 1.8f, -kHalfZ + 0.1f}));
  for (int i = 0; i < 5; ++i)
    stone.Append(Mesh::Box({0.1f, 3.6f, 0.12f}).SetColour(Rgb(0x2A2A30)),
                 Placement({-1.4f + 0.7f * static_cast<float>(i), 1.8f, -kHalfZ + 0.3f}));
  stone.Append(Mesh::Box({4.2f, 0.6f, 0.6f}).SetColour(Rgb(0x6A727C)), Placement({0, 3.9f, -kHalfZ + 0.2f}));
  Prop(scene, "Masonry", stone.Faceted(), Material{Rgb(0xFFFFFF), 0.9f});
  Prop(scene, "Wall Snow", snow.Faceted(), Material{Rgb(0xF6F9FC), 0.8f});

  // Snow drifts along the walls (soft, so drawn only).
  Mesh drifts;
  const glm::vec3 drift[] = {{-10.5f, 0, 9.0f}, {10.0f, 0, 9.2f},  {-10.8f, 0, -8.6f},
                             {10.6f, 0, -8.8f}, {-4.0f, 0, 10.3f}, {5.0f, 0, -10.3f}};
  for (const glm::vec3& d : drift)
    drifts.Append(Mesh::Sphere(1.3f, 10, 6), Placement(d, glm::quat(1, 0, 0, 0), {1.6f, 0.35f, 1.0f}));
  Prop(scene, "Drifts", drifts.Faceted(), Material{Rgb(0xF4F7FA), 0.85f, glm::vec3(0.0f), false});

  // The frozen fountain: a round basin with an ice spire.
  Post(scene, "Fountain", {0, 0, 1.5f}, 1.6f, 1.0f);
  Mesh fountain = Mesh::Cylinder(1.6f, 0.8f, 16).SetColour(Rgb(0x9098A4));
  fountain.ApplyTransform(Placement({0, 0.4f, 0}));
  fountain.Append(Mesh::Cylinder(1.35f, 0.05f, 16).SetColour(Rgb(0xB8DCF0)), Placement({0, 0.78f, 0}));
  fountain.Append(Mesh::Cylinder(0.3f, 1.4f, 8).SetColour(Rgb(0x9098A4)), Placement({0, 1.3f, 0}));
  fountain.Append(Mesh::Cone(0.45f, 1.6f, 6).SetColour(Rgb(0xD0ECFA)), Placement({0, 2.6f, 0}));
  Prop(scene, "Fountain Stone", fountain.Faceted(), Material{Rgb(0xFFFFFF), 0.5f}, {0, 0, 1.5f});

  // Supplies by the walls.
  auto crate = std::make_shared<const Mesh>(Mesh::Box({1.1f, 1.1f, 1.1f}).SetColour(Rgb(0x8A6A44)).Faceted());
  const glm::vec3 crates[] = {{9.5f, 0.55f, 4.0f}, {10.4f, 0.55f, 2.8f}, {-9.8f, 0.55f, -3.5f}};
  for (const glm::vec3& c : crates) {
    Solid(scene, "Crate", c, {1.1f, 1.1f, 1.1f}, c.z * 9.0f);
    Prop(scene, "Crate Box", crate, Material{Rgb(0xFFFFFF), 0.9f}, c, Yaw(c.z * 9.0f));
  }
  Prop(scene, "Crate Snow", Mesh::Box({1.0f, 0.1f, 1.0f}).Faceted(), Material{Rgb(0xF6F9FC), 0.8f}, {9.5f, 1.15f, 4.0f},
       Yaw(36.0f));
  auto barrel = std::make_shared<const Mesh>([] {
    Mesh m = Mesh::Cylinder(0.42f, 1.0f, 10).SetColour(Rgb(0x6E4A2A));
    for (float y : {-0.32f, 0.32f})
      m.Append(Mesh::Cylinder(0.44f, 0.07f, 10).SetColour(Rgb(0x3A3A40)), Placement({0, y, 0}));
    return m.Faceted();
  }());
  const glm::vec3 barrels[] = {{-9.6f, 0, 4.6f}, {-10.3f, 0, 5.5f}, {-5.5f, 0, -6.5f}, {6.0f, 0, -6.8f}};
  for (const glm::vec3& b : barrels) {
    Post(scene, "Barrel", b, 0.42f, 1.0f);
    Prop(scene, "Barrel Wood", barrel, Material{Rgb(0xFFFFFF), 0.85f}, b + glm::vec3(0, 0.5f, 0));
  }

  ArenaLayout layout;
  layout.playerSpawn = &SpawnPoint(scene, "PlayerSpawnPoint", {0, 0, -5.5f}, {0, 0, 0});
  const glm::vec3 spawns[] = {{0, 0, 7.5f},     {-5.0f, 0, 7.8f},  {5.0f, 0, 7.8f},  {-8.5f, 0, 0.5f},
                              {8.5f, 0, -1.0f}, {-8.0f, 0, -7.0f}, {8.5f, 0, -7.5f}, {-3.5f, 0, 3.5f}};
  int n = 1;
  for (const glm::vec3& at : spawns)
    layout.enemySpawns.push_back(&SpawnPoint(scene, "EnemySpawnPoint " + std::to_string(n++), at, {0, 0, -2.0f}));
  layout.boundsMin = {-kHalfX, -kHalfZ};
  layout.boundsMax = {kHalfX, kHalfZ};
  layout.skyColour = sky.sky;
  return layout;
}

}  // namespace rb
