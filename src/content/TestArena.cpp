/*
 * Builds a walled floor and places physics fighters on it in a square grid. Build sizes the floor
 * from the number of fighters, then makes a template for each one and instantiates it at its grid
 * cell. HalfSizeFor and Build work out the side of the grid by the same formula and must stay in
 * step, or fighters could end up in or beyond the walls.
 */
#include "content/TestArena.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Skeleton.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsBody.h"
#include "platform/RagdollHitReceiver.h"
#include "platform/RagdollRig.h"

namespace rb {

void TestArena::BuildFloorAndWalls(Scene& scene, float halfSize) {
  SceneObject& floor = scene.CreateObject("Floor");
  floor.SetLayer(Layers::kGround);
  floor.GetTransform().SetPosition({0, -0.5f, 0});
  // The floor runs 1 unit past the square on each side, so the 0.5 thick walls stand wholly on it.
  floor.AddComponent<Collider>().SetBox({2 * halfSize + 2, 1, 2 * halfSize + 2});
  const float t = 0.5f;
  struct Wall {
    const char* name;
    glm::vec3 at;
    glm::vec3 size;
  } walls[] = {
      {"WallNorth", {0, kWallHeight / 2, halfSize + t / 2}, {2 * halfSize + 2 * t, kWallHeight, t}},
      {"WallSouth", {0, kWallHeight / 2, -halfSize - t / 2}, {2 * halfSize + 2 * t, kWallHeight, t}},
      {"WallEast", {halfSize + t / 2, kWallHeight / 2, 0}, {t, kWallHeight, 2 * halfSize}},
      {"WallWest", {-halfSize - t / 2, kWallHeight / 2, 0}, {t, kWallHeight, 2 * halfSize}},
  };
  for (const Wall& w : walls) {
    SceneObject& o = scene.CreateObject(w.name);
    o.SetLayer(Layers::kGround);
    o.GetTransform().SetPosition(w.at);
    o.AddComponent<Collider>().SetBox(w.size);
  }
}

TemplateRef TestArena::Fighter(const TestFighterOptions& options) {
  // The options are captured by value, so the template does not depend on the caller's object
  // staying alive.
  return MakeTemplate(options.name, [options](SceneObject& root) {
    root.SetTag(options.player ? "Player" : "Ai");
    root.SetLayer(options.player ? Layers::kPlayer : Layers::kAi);
    auto& body = root.AddComponent<PhysicsBody>(kRootMass);
    body.SetFreezeRotation(true);
    body.SetAllowSleep(false);
    body.SetInterpolate(true);
    // Raising the capsule by half its height puts the root's origin at the feet, so a fighter
    // placed at y = 0 stands on the floor.
    root.AddComponent<Collider>()
        .SetCapsule(kCapsuleRadius, kCapsuleHeight, Axis::Y, {0, kCapsuleHeight / 2, 0})
        .SetMaterial(0.4f, 0.0f);
    auto& skeleton = root.AddComponent<Skeleton>();
    skeleton.Build();  // now, so the sword can hang on the hand
    if (options.sword) {
      // The blade hangs on the right hand's bone and so follows it. Its box runs from 0.05 to 0.95
      // along the hand's Z.
      SceneObject& sword = root.GetScene().CreateObject("Sword", skeleton.BoneObject(Bone::HandR));
      sword.SetLayer(Layers::kWeapon);
      // Held in the fist, pointing forward.
      sword.AddComponent<Collider>()
          .SetBox({0.03f, 0.08f, 0.9f}, {0, -0.06f, 0.5f})
          .SetContinuous(true)
          .SetEnabled(false);
    }
    auto& rig = root.AddComponent<RagdollRig>();
    rig.pinWeight = options.pinWeight;
    rig.SetEnabled(options.rigEnabled);
    root.AddComponent<RagdollHitReceiver>();
  });
}

float TestArena::HalfSizeFor(int fighters, float spacing) {
  // The smallest square grid that holds them all: 5 fighters give a side of 3, and with spacing 2
  // a half size of 5. Zero or fewer count as one.
  int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(std::max(1, fighters)))));
  return 0.5f * spacing * static_cast<float>(side) + 2.0f;
}

std::vector<SceneObject*> TestArena::Build(Scene& scene, const TestArenaOptions& options) {
  int n = std::max(0, options.fighters);
  BuildFloorAndWalls(scene, HalfSizeFor(n, options.spacing));
  int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(std::max(1, n)))));
  float offset = 0.5f * options.spacing * static_cast<float>(side - 1);
  std::vector<SceneObject*> roots;
  for (int i = 0; i < n; ++i) {
    TestFighterOptions f;
    f.player = options.firstIsPlayer && i == 0;
    f.name = f.player ? "Player" : "Fighter" + std::to_string(i);
    f.pinWeight = options.pinWeight;
    f.sword = options.swords;
    // Cells fill along X, then Z, and offset centres the grid: with 5 fighters and spacing 2,
    // number 4 is in column 1, row 1 and lands at the origin.
    glm::vec3 at(options.spacing * static_cast<float>(i % side) - offset, 0,
                 options.spacing * static_cast<float>(i / side) - offset);
    roots.push_back(&scene.Instantiate(*Fighter(f), at));
  }
  return roots;
}

}  // namespace rb
