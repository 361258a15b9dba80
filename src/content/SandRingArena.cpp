// "Game": a sand ring walled in stone, with tiered stands beyond the wall, four pillars to fight around
// and crates against the wall. Warm, low sun.
#include <cmath>
#include <string>

#include "content/ArenaKit.h"
#include "content/Arenas.h"
#include "engine/core/Scene.h"
#include "engine/render/Colour.h"

namespace rb {

using namespace arena;

namespace {
constexpr float kRadius = 12.0f;  // the wall's inner face
// A full turn in radians.
constexpr float kTau = 6.2831853f;
}  // namespace

// Positions around the ring use an angle measured from +Z towards +X: x = sin(a) * r, z = cos(a) *
// r. The same angle goes into Yaw, which turns each piece to face along its radius.
ArenaLayout BuildSandRing(Scene& scene) {
  Sky sky;
  sky.sky = Hex(0xF2C38B);
  sky.sunDirection = {0.55f, -0.75f, 0.6f};
  sky.sunColour = Hex(0xFFE2B8);
  sky.sunIntensity = 1.25f;
  sky.ambientSky = Hex(0xB9C8E0);
  sky.ambientGround = Hex(0x8A6A4A);
  sky.ambientIntensity = 0.6f;
  // The ring is 24 across, so a view from one side of the wall to the other stays short of the
  // fog.
  sky.fogStart = 28.0f;
  sky.fogEnd = 80.0f;
  Sun(scene, sky);

  // Ground: the desert outside, the raked sand of the ring inside.
  Floor(scene, {40.0f, 40.0f});
  Prop(scene, "Desert", Mesh::Plane({180, 180}), Material{Rgb(0xD9B27A), 0.95f, glm::vec3(0.0f), false});
  // The sand reaches 0.3 past the wall's inner face, so its edge ends inside the blocks, which
  // fill radius 12 to 13.
  Prop(scene, "Ring Sand", Mesh::Cylinder(kRadius + 0.3f, 0.02f, 40),
       Material{Rgb(0xE0BC82), 0.95f, glm::vec3(0.0f), false}, {0, 0.01f, 0});
  Mesh rakes;
  for (int i = 0; i < 5; ++i) {
    float r = 2.5f + 2.0f * static_cast<float>(i);
    Mesh ring = Mesh::Cylinder(r + 0.12f, 0.012f, 36).SetColour(Rgb(i % 2 ? 0xD4AE74 : 0xCCA66C));
    rakes.Append(ring, Placement({0, 0.02f + 0.001f * static_cast<float>(i), 0}));
  }
  Prop(scene, "Rake Marks", rakes, Material{Rgb(0xFFFFFF), 0.95f, glm::vec3(0.0f), false});

  // The stone wall: one merged mesh of blocks with a coping, and a ring of colliders.
  WallRing(scene, "Wall", kRadius, 28);
  Mesh wall;
  const int blocks = 32;
  for (int i = 0; i < blocks; ++i) {
    float a = static_cast<float>(i) / blocks * kTau;
    float h = 2.1f + 0.25f * static_cast<float>((i * 7) % 3);
    glm::vec3 at(std::sin(a) * (kRadius + 0.5f), h * 0.5f, std::cos(a) * (kRadius + 0.5f));
    // Around radius 12.5 each of the 32 blocks has about 2.45 of the circle, so a width of 2.6
    // makes neighbours overlap and leaves no gaps. Heights cycle through 2.1, 2.35 and 2.6.
    Mesh block = Mesh::Box({2.6f, h, 1.0f}).SetColour(i % 2 ? Rgb(0xA8907A) : Rgb(0x9A8470));
    wall.Append(block, Placement(at, Yaw(glm::degrees(a))));
    Mesh cap = Mesh::Box({2.7f, 0.18f, 1.2f}).SetColour(Rgb(0xC0AA90));
    // The cap is 0.18 thick, so its centre lies 0.09 above the block's top: on a 2.1 block it
    // spans 2.1 to 2.28.
    wall.Append(cap, Placement(glm::vec3(at.x, h + 0.09f, at.z), Yaw(glm::degrees(a))));
  }
  Prop(scene, "Wall Stones", wall.Faceted(), Material{Rgb(0xFFFFFF), 0.9f});

  // Stands: three tiers beyond the wall, banners hung on the wall between them.
  Mesh stands;
  for (int tier = 0; tier < 3; ++tier) {
    // Each tier lies 1.6 further out, which is also the depth of a step, so the tiers meet without
    // a gap. Their radii are 14.2, 15.8 and 17.4, their heights 2.6, 3.7 and 4.8.
    float r = kRadius + 2.2f + 1.6f * static_cast<float>(tier);
    float h = 2.6f + 1.1f * static_cast<float>(tier);
    for (int i = 0; i < 24; ++i) {
      // Each tier turns half a slot, 7.5 degrees, against the one below, so the joints of
      // neighbouring tiers do not line up.
      float a = (static_cast<float>(i) + 0.5f * static_cast<float>(tier)) / 24.0f * kTau;
      Mesh step = Mesh::Box({3.9f + 0.5f * static_cast<float>(tier), h, 1.6f})
                      .SetColour(tier % 2 ? Rgb(0xB89C7E) : Rgb(0xAA8E72));
      stands.Append(step, Placement({std::sin(a) * r, h * 0.5f, std::cos(a) * r}, Yaw(glm::degrees(a))));
    }
  }
  Prop(scene, "Stands", stands.Faceted(), Material{Rgb(0xFFFFFF), 0.95f});
  Mesh banners;
  for (int i = 0; i < 8; ++i) {
    float a = (static_cast<float>(i) + 0.5f) / 8.0f * kTau;
    // A banner is 0.04 thick, so a centre 0.02 inside the wall face puts its back on the stone.
    // The angles, 22.5 degrees and every 45 after, fall on the middle of a block.
    glm::vec3 at(std::sin(a) * (kRadius - 0.02f), 1.45f, std::cos(a) * (kRadius - 0.02f));
    banners.Append(Mesh::Box({0.9f, 1.5f, 0.04f}).SetColour(i % 2 ? Rgb(0xA8262A) : Rgb(0x2A4A9A)),
                   Placement(at, Yaw(glm::degrees(a))));
    // The roll of 45 degrees applies before the yaw, so the square becomes a diamond in the
    // banner's own plane. Its front stands 0.015 proud of the cloth, which keeps the two surfaces
    // from flickering.
    banners.Append(Mesh::Box({0.5f, 0.5f, 0.05f}).SetColour(Rgb(0xE8C050)),
                   Placement(at + glm::vec3(0, 0.15f, 0) - glm::vec3(std::sin(a), 0, std::cos(a)) * 0.01f,
                             Yaw(glm::degrees(a)) * glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1))));
  }
  Prop(scene, "Banners", banners.Faceted(), Material{Rgb(0xFFFFFF), 0.85f});

  // Pillars to fight around.
  Mesh pillar = Mesh::Cylinder(0.5f, 3.6f, 10).SetColour(Rgb(0xE8DCC8));
  pillar.Append(Mesh::Box({1.3f, 0.35f, 1.3f}).SetColour(Rgb(0xD0C2AA)), Placement({0, -1.8f, 0}));
  pillar.Append(Mesh::Box({1.3f, 0.35f, 1.3f}).SetColour(Rgb(0xD0C2AA)), Placement({0, 1.8f, 0}));
  // The four pillars share this one mesh. It is centred on its origin and reaches 1.975 each way,
  // which is why it is placed 1.975 above the ground below.
  auto pillarMesh = std::make_shared<const Mesh>(pillar.Faceted());
  for (int i = 0; i < 4; ++i) {
    // The half step puts the pillars on the diagonals, at 45, 135, 225 and 315 degrees, and leaves
    // the line from the player's start to the first enemy open.
    float a = (static_cast<float>(i) + 0.5f) / 4.0f * kTau;
    glm::vec3 base(std::sin(a) * 6.0f, 0.0f, std::cos(a) * 6.0f);
    Post(scene, "Pillar", base, 0.55f, 3.9f);
    Prop(scene, "Pillar Stone", pillarMesh, Material{Rgb(0xFFFFFF), 0.8f}, base + glm::vec3(0, 1.975f, 0));
  }

  // Crates stacked against the wall, and a fallen column drum.
  auto crate = std::make_shared<const Mesh>(Mesh::Box({1.0f, 1.0f, 1.0f}).Faceted());
  const glm::vec3 crates[] = {
      {-9.2f, 0.5f, 5.2f}, {-8.1f, 0.5f, 5.9f}, {-8.7f, 1.5f, 5.5f}, {9.0f, 0.5f, -5.6f}, {8.6f, 0.5f, 6.2f}};
  for (const glm::vec3& c : crates) {
    // Only crates on the ground get a Solid; the one at 1.5 is just drawn. Solid and Prop must use
    // the same yaw, here derived from x so that the crates stand at different angles.
    if (c.y < 1.0f) Solid(scene, "Crate", c, {1.0f, 1.0f, 1.0f}, c.x * 13.0f);
    Prop(scene, "Crate Box", crate, Material{Rgb(0xA8743E), 0.9f}, c, Yaw(c.x * 13.0f));
  }
  Solid(scene, "Drum", {1.8f, 0.45f, 8.8f}, {1.9f, 0.9f, 0.9f}, 20.0f);
  // The quarter turn about Z lays the cylinder on its side with its length along X, to match the
  // 1.9 by 0.9 by 0.9 Solid. Its centre height equals its radius, so it rests on the ground.
  Prop(scene, "Drum Stone", Mesh::Cylinder(0.45f, 1.9f, 10).Faceted(), Material{Rgb(0xD8CCB6), 0.85f},
       {1.8f, 0.45f, 8.8f}, Yaw(20.0f) * glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));

  // Braziers flank the gate behind the player's start.
  auto bowl = std::make_shared<const Mesh>([] {
    Mesh m = Mesh::Frustum(0.12f, 0.4f, 0.3f, 10).SetColour(Rgb(0x4A4040));
    m.Append(Mesh::Cylinder(0.06f, 1.0f, 6).SetColour(Rgb(0x3A3030)), Placement({0, -0.6f, 0}));
    return m.Faceted();
  }());
  auto flame = std::make_shared<const Mesh>(Mesh::Cone(0.3f, 0.5f, 6).Faceted());
  for (float x : {-2.6f, 2.6f}) {
    Prop(scene, "Brazier", bowl, Material{Rgb(0xFFFFFF), 0.6f}, {x, 1.15f, -kRadius + 0.8f});
    Prop(scene, "Fire", flame, Material{Rgb(0xFF8A2A), 1.0f, glm::vec3(Rgb(0xFF7A1A)) * 1.4f, false},
         {x, 1.4f, -kRadius + 0.8f});
  }

  ArenaLayout layout;
  layout.playerSpawn = &SpawnPoint(scene, "PlayerSpawnPoint", {0, 0, -6.5f}, {0, 0, 0});
  // Degrees from +Z, the side opposite the player's start, in the order the spawn points are
  // numbered from 1. The first is 15 units from the player; the nearest, at 140 and -140, are
  // about 5.5 away.
  const float angles[] = {0.0f, 60.0f, -60.0f, 100.0f, -100.0f, 140.0f, -140.0f, 25.0f};
  int n = 1;
  for (float deg : angles) {
    float a = glm::radians(deg);
    glm::vec3 at(std::sin(a) * 8.5f, 0, std::cos(a) * 8.5f);
    layout.enemySpawns.push_back(&SpawnPoint(scene, "EnemySpawnPoint " + std::to_string(n++), at, {0, 0, 0}));
  }
  // The bounds are the square around the ring, so its corners lie outside the round wall.
  layout.boundsMin = {-kRadius, -kRadius};
  layout.boundsMax = {kRadius, kRadius};
  layout.skyColour = sky.sky;
  return layout;
}

}  // namespace rb
