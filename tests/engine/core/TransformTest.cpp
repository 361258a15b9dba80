/*
 * Checks how world and local poses are worked out through a parent, and that LookRotation turns +Z
 * to the direction it is given. The hierarchy test is one running sequence, so each expectation
 * rests on the poses and parents left by the lines before it.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace rb {
namespace {

bool Near(const glm::vec3& a, const glm::vec3& b) { return glm::all(glm::epsilonEqual(a, b, 1e-4f)); }

TEST(TransformTest, WorldAndLocalPosesComposeThroughTheHierarchy) {
  EngineConfig c;
  c.logToStderr = false;
  Engine engine(c);
  engine.Scenes().Register("S", [](Scene&) {});
  engine.Scenes().LoadNow("S");
  Scene& s = *engine.CurrentScene();
  SceneObject& parent = s.CreateObject("p");
  SceneObject& child = s.CreateObject("c", &parent);
  parent.GetTransform().SetPosition({10, 0, 0});
  parent.GetTransform().SetRotation(EulerDegrees(0, 90, 0));  // +Z turns to +X
  child.GetTransform().SetLocalPosition({0, 0, 2});
  // Two units along local +Z become two along world +X under the parent's turn: 10 + 2 = 12.
  EXPECT_TRUE(Near(child.GetTransform().Position(), {12, 0, 0}));
  EXPECT_TRUE(Near(child.GetTransform().Forward(), {1, 0, 0}));
  child.GetTransform().SetPosition({10, 5, 0});
  // The offset from the parent lies along Y, the axis it is turned about, so the turn leaves it at
  // 5.
  EXPECT_TRUE(Near(child.GetTransform().LocalPosition(), {0, 5, 0}));
  // Reparenting keeps the world pose by default.
  child.GetTransform().SetParent(nullptr);
  EXPECT_TRUE(Near(child.GetTransform().Position(), {10, 5, 0}));
  EXPECT_TRUE(Near(child.GetTransform().Forward(), {1, 0, 0}));
  // A cycle is refused.
  parent.GetTransform().SetParent(&child.GetTransform());
  // The child is the parent's parent by now, so this call would close the loop.
  child.GetTransform().SetParent(&parent.GetTransform());
  EXPECT_EQ(child.GetTransform().Parent(), nullptr);
}

TEST(TransformTest, LookRotationFacesItsDirectionAndSurvivesDegenerateInput) {
  EXPECT_TRUE(Near(LookRotation({1, 0, 0}) * glm::vec3(0, 0, 1), {1, 0, 0}));
  EXPECT_TRUE(Near(LookRotation({0, 0, -3}) * glm::vec3(0, 0, 1), {0, 0, -1}));
  EXPECT_TRUE(Near(LookRotation({0, 1, 0}) * glm::vec3(0, 0, 1), {0, 1, 0}));
  EXPECT_TRUE(Near(LookRotation({0, 0, 0}) * glm::vec3(0, 0, 1), {0, 0, 1}));
}

}  // namespace
}  // namespace rb
