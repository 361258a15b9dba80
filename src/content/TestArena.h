// TestArena: a plain walled floor with N ragdoll fighters standing on their capsules, for physics tests
// and benchmarks. The fighters carry no animator: tests pose the bones by hand.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Template.h"

namespace rb {

class Scene;
class SceneObject;

struct TestFighterOptions {
  std::string name = "Fighter";
  bool player = false;  // tag "Player" on layer Player, else "Ai" on layer Ai
  float pinWeight = 0.85f;
  bool rigEnabled = true;
  bool sword = true;  // a blade collider in the right hand, off like a weapon outside its window
};

struct TestArenaOptions {
  int fighters = 2;
  float spacing = 2.0f;  // between neighbours in the grid
  float pinWeight = 0.85f;
  bool swords = true;
  bool firstIsPlayer = false;
};

class TestArena {
 public:
  static constexpr float kCapsuleRadius = 0.3f;
  static constexpr float kCapsuleHeight = 1.8f;
  static constexpr float kRootMass = 70.0f;
  static constexpr float kWallHeight = 2.0f;

  // Floor (top at y = 0) and four walls around a square of `halfSize`, all on the Ground layer.
  static void BuildFloorAndWalls(Scene& scene, float halfSize);
  // Floor, walls and the fighters in a square grid around the origin, all facing +Z. Returns the roots.
  static std::vector<SceneObject*> Build(Scene& scene, const TestArenaOptions& options);
  // One fighter: root capsule body (rotation frozen), skeleton, RagdollRig, RagdollHitReceiver, sword.
  static TemplateRef Fighter(const TestFighterOptions& options);
  static float HalfSizeFor(int fighters, float spacing);
};

}  // namespace rb
