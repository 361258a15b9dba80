// The arena test context: a walled floor, fighters spawned on it, and stepping by physics steps.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "content/TestArena.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/RagdollRig.h"
#include "support/TestEngine.h"

namespace rb::test {

class ArenaContext : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.Scenes().Register("Arena", [](Scene& s) { TestArena::BuildFloorAndWalls(s, 12.0f); });
    engine.Scenes().LoadNow("Arena");
    scene = engine.CurrentScene();
  }
  SceneObject& Spawn(glm::vec3 at = glm::vec3(0), TestFighterOptions options = {}) {
    return scene->Instantiate(*TestArena::Fighter(options), at);
  }
  static RagdollRig& Rig(SceneObject& fighter) { return *fighter.GetComponent<RagdollRig>(); }
  static PhysicsBody& Root(SceneObject& fighter) { return *fighter.GetComponent<PhysicsBody>(); }
  PhysicsWorld& World() { return scene->System<PhysicsWorld>(); }

  // Runs whole physics steps (a 0.02 s frame each); `each` runs after every one.
  void Simulate(double seconds, const std::function<void()>& each = {}) {
    int steps = static_cast<int>(seconds / Time::kFixedDelta + 0.5);
    for (int i = 0; i < steps; ++i) {
      engine.RunFrame(Time::kFixedDelta);
      if (each) each();
    }
  }

  Engine engine{QuietConfig()};
  Scene* scene = nullptr;
};

}  // namespace rb::test
