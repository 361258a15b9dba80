// "Game 4": a stone bridge over a gorge at dusk: a long deck between two gatehouses, parapets on both
// sides, lamp posts and fallen masonry on the deck, cliffs falling away to a river far below.
#include <cmath>
#include <string>

#include "content/ArenaKit.h"
#include "content/Arenas.h"
#include "engine/core/Scene.h"
#include "engine/render/Colour.h"

namespace rb {

using namespace arena;

namespace {
constexpr float kHalfWidth = 4.0f;    // the parapets' inner faces
constexpr float kHalfLength = 17.0f;  // the gatehouses' faces
constexpr float kParapet = 1.1f;      // drawn height; the colliders stand taller
constexpr float kDepth = 38.0f;       // down to the river
}  // namespace

ArenaLayout BuildBridge(Scene& scene) {
  Sky sky;
  sky.sky = Hex(0xC9A6C8);
  sky.sunDirection = {-0.75f, -0.45f, 0.45f};
  sky.sunColour = Hex(0xFFC49A);
  sky.sunIntensity = 1.1f;
  sky.ambientSky = Hex(0x9A8CC0);
  sky.ambientGround = Hex(0x4A5A5A);
  sky.ambientIntensity = 0.65f;
  sky.fogStart = 30.0f;
  sky.fogEnd = 120.0f;
  Sun(scene, sky);

  // The deck: a box of stone the fighters walk on, and nothing else to stand on.
  SceneObject& floor = Floor(scene, {2 * kHalfWidth + 2.0f, 2 * kHalfLength + 2.0f});
  floor.SetName("Deck");
  Mesh deck = Mesh::Box({2 * kHalfWidth + 1.6f, 1.2f, 2 * kHalfLength + 1.0f}).SetColour(Rgb(0x8E8880));
  deck.ApplyTransform(Placement({0, -0.6f, 0}));
  for (int i = 0; i < 17; ++i) {
    float z = -kHalfLength + 1.0f + 2.0f * static_cast<float>(i);
    deck.Append(Mesh::Box({2 * kHalfWidth, 0.02f, 0.08f}).SetColour(Rgb(0x6E6862)), Placement({0, 0.005f, z}));
  }
  // Arches and piers beneath, down into the gorge.
  for (float z : {-9.0f, 0.0f, 9.0f}) {
    deck.Append(Mesh::Box({2 * kHalfWidth + 1.2f, 26.0f, 2.6f}).SetColour(Rgb(0x7A746C)), Placement({0, -14.2f, z}));
    deck.Append(Mesh::Box({2 * kHalfWidth + 1.8f, 0.6f, 3.2f}).SetColour(Rgb(0x9A948C)), Placement({0, -1.4f, z}));
  }
  Prop(scene, "Bridge Stones", deck.Faceted(), Material{Rgb(0xFFFFFF), 0.9f});

  // Parapets with merlons; the colliders keep everyone on the deck whatever the drawn height.
  Solid(scene, "Parapet East", {kHalfWidth + 0.35f, kWallHeight * 0.5f, 0}, {0.7f, kWallHeight, 2 * kHalfLength});
  Solid(scene, "Parapet West", {-kHalfWidth - 0.35f, kWallHeight * 0.5f, 0}, {0.7f, kWallHeight, 2 * kHalfLength});
  Mesh parapets;
  for (float side : {-1.0f, 1.0f}) {
    parapets.Append(Mesh::Box({0.7f, kParapet, 2 * kHalfLength}).SetColour(Rgb(0xA09A90)),
                    Placement({side * (kHalfWidth + 0.35f), kParapet * 0.5f, 0}));
    for (int i = 0; i < 12; ++i) {
      float z = -kHalfLength + 1.4f + 2.9f * static_cast<float>(i);
      parapets.Append(Mesh::Box({0.8f, 0.45f, 0.9f}).SetColour(Rgb(i % 2 ? 0xAAA498 : 0x9A9488)),
                      Placement({side * (kHalfWidth + 0.35f), kParapet + 0.22f, z}));
    }
  }
  Prop(scene, "Parapets", parapets.Faceted(), Material{Rgb(0xFFFFFF), 0.9f});

  // Gatehouses close both ends; their doors are barred.
  Solid(scene, "Gate North", {0, kWallHeight * 0.5f, kHalfLength + 0.6f}, {2 * kHalfWidth + 2.0f, kWallHeight, 1.2f});
  Solid(scene, "Gate South", {0, kWallHeight * 0.5f, -kHalfLength - 0.6f}, {2 * kHalfWidth + 2.0f, kWallHeight, 1.2f});
  Mesh gates;
  for (float side : {-1.0f, 1.0f}) {
    float z = side * (kHalfLength + 2.2f);
    gates.Append(Mesh::Box({2 * kHalfWidth + 4.0f, 7.0f, 4.0f}).SetColour(Rgb(0x847E76)), Placement({0, 3.5f, z}));
    for (int i = 0; i < 6; ++i)
      gates.Append(Mesh::Box({1.1f, 0.8f, 4.2f}).SetColour(Rgb(0x767068)),
                   Placement({-kHalfWidth - 1.5f + 1.9f * static_cast<float>(i), 7.4f, z}));
    gates.Append(Mesh::Box({3.6f, 4.2f, 0.3f}).SetColour(Rgb(0x4A3424)), Placement({0, 2.1f, z - side * 2.05f}));
    gates.Append(Mesh::Box({3.8f, 0.25f, 0.35f}).SetColour(Rgb(0x2A2A2E)), Placement({0, 2.2f, z - side * 2.15f}));
  }
  Prop(scene, "Gatehouses", gates.Faceted(), Material{Rgb(0xFFFFFF), 0.9f});

  // The gorge: cliff faces from the gatehouses down to the river, rocks in the water.
  Mesh gorge;
  for (float side : {-1.0f, 1.0f}) {
    gorge.Append(Mesh::Box({90.0f, kDepth + 6.0f, 30.0f}).SetColour(Rgb(0x6A6258)),
                 Placement({0, -kDepth * 0.5f + 2.0f, side * (kHalfLength + 17.0f)}));
    for (int i = 0; i < 7; ++i) {
      float x = -24.0f + 8.0f * static_cast<float>(i);
      gorge.Append(Mesh::Box({7.0f, 3.0f + static_cast<float>(i % 3), 4.0f}).SetColour(Rgb(0x5A544C)),
                   Placement({x, 1.0f, side * (kHalfLength + 4.5f + static_cast<float>(i % 2))},
                             Yaw(static_cast<float>(i) * 17.0f)));
    }
  }
  for (int i = 0; i < 9; ++i) {
    float x = -20.0f + 5.0f * static_cast<float>(i);
    gorge.Append(Mesh::Sphere(1.5f + 0.4f * static_cast<float>(i % 3), 7, 5).SetColour(Rgb(0x4E4A46)),
                 Placement({x, -kDepth + 0.4f, std::sin(static_cast<float>(i)) * 6.0f}, glm::quat(1, 0, 0, 0),
                           {1.4f, 0.6f, 1.0f}));
  }
  Prop(scene, "Gorge", gorge.Faceted(), Material{Rgb(0xFFFFFF), 0.95f});
  Prop(scene, "River", Mesh::Plane({200, 60}), Material{Rgb(0x3A6A7A), 0.3f, glm::vec3(0.0f), false}, {0, -kDepth, 0});

  // Lamp posts and fallen masonry on the deck to fight around.
  auto lamp = std::make_shared<const Mesh>([] {
    Mesh m = Mesh::Cylinder(0.12f, 2.8f, 8).SetColour(Rgb(0x2E2E34));
    m.ApplyTransform(Placement({0, 1.4f, 0}));
    m.Append(Mesh::Box({0.5f, 0.2f, 0.5f}).SetColour(Rgb(0x3A3A40)), Placement({0, 0.1f, 0}));
    m.Append(Mesh::Box({0.34f, 0.44f, 0.34f}).SetColour(Rgb(0x2E2E34)), Placement({0, 3.0f, 0}));
    return m.Faceted();
  }());
  auto glow = std::make_shared<const Mesh>(Mesh::Box({0.24f, 0.32f, 0.24f}).Faceted());
  const glm::vec3 lamps[] = {{-2.8f, 0, -5.0f}, {2.8f, 0, 5.0f}, {-2.8f, 0, 12.0f}, {2.8f, 0, -12.5f}};
  for (const glm::vec3& at : lamps) {
    Post(scene, "Lamp Post", at, 0.2f, 2.8f);
    Prop(scene, "Lamp", lamp, Material{Rgb(0xFFFFFF), 0.5f}, at);
    Prop(scene, "Lamp Light", glow, Material{Rgb(0xFFE0A0), 1.0f, glm::vec3(Rgb(0xFFC060)) * 1.6f, false},
         at + glm::vec3(0, 3.0f, 0));
  }
  Solid(scene, "Fallen Block", {1.2f, 0.45f, 1.0f}, {1.6f, 0.9f, 1.0f}, 25.0f);
  Prop(scene, "Fallen Stone", Mesh::Box({1.6f, 0.9f, 1.0f}).Faceted(), Material{Rgb(0xA8A296), 0.9f},
       {1.2f, 0.45f, 1.0f}, Yaw(25.0f));
  Solid(scene, "Rubble", {-2.4f, 0.3f, 7.8f}, {1.0f, 0.6f, 0.9f}, -15.0f);
  Prop(scene, "Rubble Stone", Mesh::Box({1.0f, 0.6f, 0.9f}).Faceted(), Material{Rgb(0x9A9488), 0.9f},
       {-2.4f, 0.3f, 7.8f}, Yaw(-15.0f));

  ArenaLayout layout;
  layout.playerSpawn = &SpawnPoint(scene, "PlayerSpawnPoint", {0, 0, -11.0f}, {0, 0, 0});
  const glm::vec3 spawns[] = {{0, 0, 6.0f},     {-2.0f, 0, 9.5f}, {2.0f, 0, 11.5f},  {0, 0, 14.5f},
                              {-2.2f, 0, 3.0f}, {2.4f, 0, -2.0f}, {-2.0f, 0, -1.5f}, {0.5f, 0, 9.0f}};
  int n = 1;
  for (const glm::vec3& at : spawns)
    layout.enemySpawns.push_back(&SpawnPoint(scene, "EnemySpawnPoint " + std::to_string(n++), at, {0, 0, -11.0f}));
  layout.boundsMin = {-kHalfWidth, -kHalfLength};
  layout.boundsMax = {kHalfWidth, kHalfLength};
  layout.skyColour = sky.sky;
  return layout;
}

}  // namespace rb
