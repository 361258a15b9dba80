// "Game 2": a meadow fenced in timber, under a clear blue sky: a haystack, a hay cart, an old oak and a
// stone well to fight around, woods beyond the fence.
#include <cmath>
#include <string>

#include "content/ArenaKit.h"
#include "content/Arenas.h"
#include "engine/core/Scene.h"
#include "engine/render/Colour.h"

namespace rb {

using namespace arena;

namespace {
// The walls' inner faces, the drawn fence, the pasture and the layout's bounds derive from this;
// the props and spawn points are placed by hand and do not follow a change.
constexpr float kHalf = 12.0f;  // the fence's inner line
constexpr float kTau = 6.2831853f;

// A timber fence along one side: posts every two metres and two rails.
void FenceSide(Mesh& fence, glm::vec3 from, glm::vec3 to) {
  glm::vec3 d = to - from;
  float length = glm::length(d);
  // The angle from +z towards +x, because the rails are boxes whose length lies along z. The north
  // side, which runs along +x, gets 90 degrees.
  float yaw = glm::degrees(std::atan2(d.x, d.z));
  // The spacing stretches so that both ends get a post: a side of 24.4 gives 12 gaps of about 2.03
  // and 13 posts. The ends must lie at least 2 apart, as posts is a divisor below, and at one
  // height, as the rails are turned but not tilted.
  int posts = static_cast<int>(length / 2.0f);
  for (int i = 0; i <= posts; ++i) {
    glm::vec3 at = from + d * (static_cast<float>(i) / static_cast<float>(posts));
    fence.Append(Mesh::Box({0.22f, 1.4f, 0.22f}).SetColour(Rgb(i % 2 ? 0x7A5430 : 0x6E4A2A)),
                 Placement(at + glm::vec3(0, 0.7f, 0), Yaw(yaw)));
  }
  // The extra 0.2 carries the rails 0.1 past both ends.
  for (float h : {0.55f, 1.1f})
    fence.Append(Mesh::Box({0.09f, 0.16f, length + 0.2f}).SetColour(Rgb(0x8A6238)),
                 Placement((from + to) * 0.5f + glm::vec3(0, h, 0), Yaw(yaw)));
}

Mesh Tree(float height, float crown, unsigned leaves) {
  Mesh t = Mesh::Frustum(0.28f, 0.18f, height, 7).SetColour(Rgb(0x5A3C22));
  // Lifting the trunk by half its height puts the tree's foot at y 0, so callers place a tree by
  // its foot.
  t.ApplyTransform(Placement({0, height * 0.5f, 0}));
  // The crown's centre sits 0.55 of its radius above the trunk, so the leaves swallow the trunk's
  // end: the oak, 3 high with a crown of 2.2, has its centre at 4.21 and its lowest leaves at
  // about 2.01.
  t.Append(Mesh::Sphere(crown, 9, 6).SetColour(Rgb(leaves)), Placement({0, height + crown * 0.55f, 0}));
  // Adding to all three channels at once makes the smaller ball lighter: 0x46823A becomes
  // 0x508E3E. The leaf colour needs room for it, since a channel that passes 0xFF carries into its
  // neighbour.
  t.Append(Mesh::Sphere(crown * 0.7f, 8, 5).SetColour(Rgb(leaves + 0x0A0C04)),
           Placement({crown * 0.55f, height + crown * 0.2f, crown * 0.2f}));
  return t;
}
}  // namespace

ArenaLayout BuildMeadow(Scene& scene) {
  Sky sky;
  sky.sky = Hex(0x9CCBF0);
  sky.sunDirection = {-0.4f, -0.85f, 0.35f};
  sky.sunColour = Hex(0xFFF4DA);
  sky.sunIntensity = 1.2f;
  sky.ambientSky = Hex(0xA8C8F0);
  sky.ambientGround = Hex(0x5A7A3A);
  sky.ambientIntensity = 0.6f;
  sky.fogStart = 35.0f;
  sky.fogEnd = 110.0f;
  Sun(scene, sky);

  Floor(scene, {40.0f, 40.0f});
  // The ground is layered so that the sheets do not flicker through each other: the meadow at 0,
  // the pasture at 0.01, the top of the trodden earth at 0.025.
  Prop(scene, "Meadow", Mesh::Plane({200, 200}), Material{Rgb(0x6EA845), 0.95f, glm::vec3(0.0f), false});
  Prop(scene, "Pasture", Mesh::Plane({2 * kHalf + 0.6f, 2 * kHalf + 0.6f}),
       Material{Rgb(0x7CB84E), 0.95f, glm::vec3(0.0f), false}, {0, 0.01f, 0});
  // Worn earth where the fighters start, and flowers in the grass.
  Prop(scene, "Trodden Earth", Mesh::Cylinder(2.4f, 0.02f, 16), Material{Rgb(0x9A8456), 0.95f, glm::vec3(0.0f), false},
       {0, 0.015f, -6.5f});
  Mesh flowers;
  const unsigned petals[] = {0xF4F0E8, 0xF0D040, 0xE05A7A, 0xB08AE0};
  for (int i = 0; i < 60; ++i) {
    // Turns of about 137.5 degrees and a radius that wraps scatter the flowers without random
    // numbers, alike in each build. Flower 3 has 11.1 mod 9.5 = 1.6 and stands 3.6 from the
    // centre; the radius stays under 11.5, inside the fence.
    float a = static_cast<float>(i) * 2.39996f;
    float r = 2.0f + std::fmod(static_cast<float>(i) * 3.7f, 9.5f);
    flowers.Append(Mesh::Sphere(0.07f, 5, 3).SetColour(Rgb(petals[i % 4])),
                   Placement({std::sin(a) * r, 0.06f, std::cos(a) * r}));
  }
  Prop(scene, "Flowers", flowers, Material{Rgb(0xFFFFFF), 0.9f, glm::vec3(0.0f), false});

  // The fence: drawn as timber, held by tall invisible boxes.
  Mesh fence;
  FenceSide(fence, {-kHalf - 0.2f, 0, kHalf + 0.2f}, {kHalf + 0.2f, 0, kHalf + 0.2f});
  FenceSide(fence, {kHalf + 0.2f, 0, kHalf + 0.2f}, {kHalf + 0.2f, 0, -kHalf - 0.2f});
  FenceSide(fence, {kHalf + 0.2f, 0, -kHalf - 0.2f}, {-kHalf - 0.2f, 0, -kHalf - 0.2f});
  FenceSide(fence, {-kHalf - 0.2f, 0, -kHalf - 0.2f}, {-kHalf - 0.2f, 0, kHalf + 0.2f});
  Prop(scene, "Fence", fence.Faceted(), Material{Rgb(0xFFFFFF), 0.9f});
  // The walls begin at 12, just before the timber drawn at 12.2, so fighters stop short of the
  // posts. The north and south walls are 25.6 long and close the corners; the other two fit
  // between them.
  const float t = 0.8f;
  Solid(scene, "Fence North", {0, kWallHeight * 0.5f, kHalf + t * 0.5f}, {2 * kHalf + 2 * t, kWallHeight, t});
  Solid(scene, "Fence South", {0, kWallHeight * 0.5f, -kHalf - t * 0.5f}, {2 * kHalf + 2 * t, kWallHeight, t});
  Solid(scene, "Fence East", {kHalf + t * 0.5f, kWallHeight * 0.5f, 0}, {t, kWallHeight, 2 * kHalf});
  Solid(scene, "Fence West", {-kHalf - t * 0.5f, kWallHeight * 0.5f, 0}, {t, kWallHeight, 2 * kHalf});

  // Woods beyond the fence.
  Mesh woods;
  for (int i = 0; i < 26; ++i) {
    float a = static_cast<float>(i) / 26.0f * kTau + 0.13f;
    // The trees stand from 17 to just under 24 out. They get no Post, unlike the oak, because the
    // fence's walls stop the fighters first.
    float r = 17.0f + std::fmod(static_cast<float>(i) * 5.3f, 7.0f);
    float h = 2.5f + std::fmod(static_cast<float>(i) * 1.7f, 2.0f);
    woods.Append(Tree(h, 1.6f + 0.3f * static_cast<float>(i % 3), i % 2 ? 0x3E7A32 : 0x4A8A3A),
                 Placement({std::sin(a) * r, 0, std::cos(a) * r}));
  }
  Prop(scene, "Woods", woods.Faceted(), Material{Rgb(0xFFFFFF), 0.9f});

  // The old oak inside the fence.
  glm::vec3 oak(-7.0f, 0, 6.5f);
  Post(scene, "Oak Trunk", oak, 0.4f, 3.0f);
  Prop(scene, "Oak", Tree(3.0f, 2.2f, 0x46823A).Faceted(), Material{Rgb(0xFFFFFF), 0.9f}, oak);

  // A haystack and the hay cart beside it.
  glm::vec3 hay(6.5f, 0, 5.5f);
  Post(scene, "Haystack", hay, 1.1f, 1.6f);
  Mesh stack = Mesh::Cylinder(1.15f, 1.0f, 12).SetColour(Rgb(0xE2C060));
  stack.ApplyTransform(Placement({0, 0.5f, 0}));
  // The cone is placed by its middle: the cylinder's top at 1.0 plus half of 0.9 gives 1.45.
  stack.Append(Mesh::Cone(1.15f, 0.9f, 12).SetColour(Rgb(0xD8B450)), Placement({0, 1.45f, 0}));
  Prop(scene, "Hay", stack.Faceted(), Material{Rgb(0xFFFFFF), 1.0f}, hay);
  glm::vec3 cart(7.6f, 0, -2.0f);
  // This box and the drawn cart share the position and the 15 degree turn; change both together.
  Solid(scene, "Cart", cart + glm::vec3(0, 0.6f, 0), {1.4f, 1.2f, 2.4f}, 15.0f);
  Mesh wagon = Mesh::Box({1.4f, 0.5f, 2.4f}).SetColour(Rgb(0x8A5A30));
  wagon.ApplyTransform(Placement({0, 0.8f, 0}));
  wagon.Append(Mesh::Box({1.2f, 0.35f, 2.1f}).SetColour(Rgb(0xE2C060)), Placement({0, 1.2f, 0}));
  // The quarter turn about z lays the wheels' axes along x, and a centre as high as the radius,
  // 0.42, rests them on the ground.
  for (float x : {-0.78f, 0.78f})
    for (float z : {-0.8f, 0.8f})
      wagon.Append(Mesh::Cylinder(0.42f, 0.1f, 12).SetColour(Rgb(0x5A3A20)),
                   Placement({x, 0.42f, z}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1))));
  wagon.Append(Mesh::Box({0.1f, 0.1f, 1.4f}).SetColour(Rgb(0x6A4626)), Placement({0, 0.6f, -1.8f}));
  Prop(scene, "Hay Cart", wagon.Faceted(), Material{Rgb(0xFFFFFF), 0.9f}, cart, Yaw(15.0f));

  // The stone well.
  glm::vec3 well(-6.0f, 0, -3.5f);
  Post(scene, "Well", well, 0.9f, 1.0f);
  Mesh ring = Mesh::Cylinder(0.95f, 0.9f, 12).SetColour(Rgb(0x9A9A92));
  ring.ApplyTransform(Placement({0, 0.45f, 0}));
  ring.Append(Mesh::Cylinder(0.72f, 0.05f, 12).SetColour(Rgb(0x2A3A4A)), Placement({0, 0.8f, 0}));
  for (float x : {-0.85f, 0.85f})
    ring.Append(Mesh::Box({0.12f, 1.9f, 0.12f}).SetColour(Rgb(0x6A4626)), Placement({x, 1.4f, 0}));
  ring.Append(Mesh::Box({2.0f, 0.1f, 1.2f}).SetColour(Rgb(0x8A3A2A)),
              Placement({0, 2.4f, 0}, glm::angleAxis(glm::radians(8.0f), glm::vec3(1, 0, 0))));
  Prop(scene, "Well Stones", ring.Faceted(), Material{Rgb(0xFFFFFF), 0.9f}, well);

  ArenaLayout layout;
  layout.playerSpawn = &SpawnPoint(scene, "PlayerSpawnPoint", {0, 0, -6.5f}, {0, 0, 0});
  // The order matters: LineUps in LevelScene.cpp gives the enemy in slot i the point at index i.
  // The points keep clear of the oak, the haystack, the cart and the well.
  const glm::vec3 spawns[] = {{0, 0, 8.5f},     {-4.0f, 0, 9.0f}, {3.5f, 0, 8.8f},   {9.0f, 0, 1.5f},
                              {-9.0f, 0, 1.5f}, {9.5f, 0, -7.5f}, {-9.5f, 0, -7.5f}, {0.5f, 0, 3.0f}};
  int n = 1;
  for (const glm::vec3& at : spawns)
    layout.enemySpawns.push_back(&SpawnPoint(scene, "EnemySpawnPoint " + std::to_string(n++), at, {0, 0, -2.0f}));
  layout.boundsMin = {-kHalf, -kHalf};
  layout.boundsMax = {kHalf, kHalf};
  // BuildCamera clears the view to this colour, so it has to match the sky set above.
  layout.skyColour = sky.sky;
  return layout;
}

}  // namespace rb
