// A small arena for physics tests: a floor, boxes and balls, a recorder of contacts, and stepping by
// whole physics steps (one 0.02 s frame = one step).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "support/TestEngine.h"

namespace rb::test {

// Records every contact-begin its object's colliders report.
class ContactRecorder : public Behaviour {
  RB_BEHAVIOUR(ContactRecorder)
 public:
  struct Seen {
    std::string collider;   // this side's collider object
    std::string other;      // the other collider's object
    std::string otherBody;  // the object of the other's body, "" when static
    std::vector<ContactPoint> points;
    bool swept;
    std::int64_t step;
  };
  void OnContactBegin(const Contact& c) override {
    seen.push_back({c.collider->Object().Name(), c.other->Object().Name(),
                    c.otherBody ? c.otherBody->Object().Name() : std::string(), c.points, c.swept,
                    GetScene().System<PhysicsWorld>().StepCount()});
    if (onContact) onContact(c);
  }
  int CountWith(const std::string& other) const {
    int n = 0;
    for (auto& s : seen) n += s.other == other ? 1 : 0;
    return n;
  }
  std::vector<Seen> seen;
  std::function<void(const Contact&)> onContact;
};

class PhysicsTestContext : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.Scenes().Register("Physics", [](Scene&) {});
    engine.Scenes().LoadNow("Physics");
    scene = engine.CurrentScene();
  }
  PhysicsWorld& World() { return scene->System<PhysicsWorld>(); }

  // A static box whose top face is at y = top.
  SceneObject& Floor(float top = 0.0f, int layer = Layers::kGround, const std::string& name = "Floor") {
    SceneObject& o = scene->CreateObject(name);
    o.SetLayer(layer);
    o.GetTransform().SetPosition({0, top - 0.5f, 0});
    o.AddComponent<Collider>().SetBox({40, 1, 40});
    return o;
  }
  SceneObject& Ball(const std::string& name, glm::vec3 at, float radius = 0.25f, float mass = 1.0f,
                    int layer = Layers::kDefault) {
    SceneObject& o = scene->CreateObject(name);
    o.SetLayer(layer);
    o.GetTransform().SetPosition(at);
    o.AddComponent<PhysicsBody>(mass);
    o.AddComponent<Collider>().SetSphere(radius);
    return o;
  }
  SceneObject& Box(const std::string& name, glm::vec3 at, glm::vec3 size, float mass = 1.0f,
                   int layer = Layers::kDefault) {
    SceneObject& o = scene->CreateObject(name);
    o.SetLayer(layer);
    o.GetTransform().SetPosition(at);
    o.AddComponent<PhysicsBody>(mass);
    o.AddComponent<Collider>().SetBox(size);
    return o;
  }
  ContactRecorder& Record(SceneObject& o) { return o.AddComponent<ContactRecorder>(); }
  static PhysicsBody& Body(SceneObject& o) { return *o.GetComponent<PhysicsBody>(); }

  void Steps(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(Time::kFixedDelta);
  }
  void Simulate(double seconds) { Steps(static_cast<int>(seconds / Time::kFixedDelta + 0.5)); }

  Engine engine{QuietConfig()};
  Scene* scene = nullptr;
};

}  // namespace rb::test
