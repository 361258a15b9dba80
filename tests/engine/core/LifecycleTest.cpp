/*
 * Checks when the engine calls each behaviour hook, by letting probes write into one log and
 * comparing that log with the expected order. A test loads a small scene through the fixture, runs
 * frames of a chosen length, and clears the log between phases so that each comparison covers one
 * stretch. Covered are creation, the first frame, switching on and off, delayed destruction, the
 * physics step count and the change to another scene.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Probe.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace rb::test {
namespace {

EngineConfig Quiet() {
  EngineConfig c;
  c.logToStderr = false;
  return c;
}

// Keeps log order. The match is on the end of the line, so ":first" picks that hook for all
// probes, while "n:frame" would also pick up a probe whose longer name ends in n.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& suffix) {
  std::vector<std::string> out;
  for (auto& l : log)
    if (l.size() >= suffix.size() && l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0) out.push_back(l);
  return out;
}

struct LoadedScene : ::testing::Test {
  std::vector<std::string> log;  // outlives the engine: unloading still records
  Engine engine{Quiet()};
  // LoadNow switches scenes at once, so CurrentScene is ready for use when this returns, without
  // running a frame.
  void Load(std::function<void(Scene&)> builder) {
    engine.Scenes().Register("Test", std::move(builder));
    engine.Scenes().LoadNow("Test");
  }
};

TEST_F(LoadedScene, EveryCreationStepOfALoadedSceneRunsBeforeAnyFirstFrame) {
  Load([this](Scene& s) {
    s.CreateObject("a").AddComponent<Probe>(log, "a");
    auto& b = s.CreateObject("b");
    b.AddComponent<Probe>(log, "b");
    s.CreateObject("c", &b).AddComponent<Probe>(log, "c");
  });
  // Create and enable come as a pair for each object before the next object gets its turn, and the
  // child c follows its parent b.
  EXPECT_EQ(log, (std::vector<std::string>{"a:create", "a:enable", "b:create", "b:enable", "c:create", "c:enable"}));
  log.clear();
  engine.RunFrame(0.02);  // exactly one physics step
  // Within a frame each phase goes through all the objects before the next phase begins: first
  // frame, physics step, frame, after frame.
  EXPECT_EQ(log, (std::vector<std::string>{"a:first", "b:first", "c:first", "a:step", "b:step", "c:step", "a:frame",
                                           "b:frame", "c:frame", "a:after", "b:after", "c:after"}));
}

TEST_F(LoadedScene, FieldsSetRightAfterInstantiateAreWhatTheFirstFrameSees) {
  Load([](Scene&) {});
  Scene& scene = *engine.CurrentScene();
  auto tpl = MakeTemplate("Thing", [this](SceneObject& root) { root.AddComponent<Probe>(log, "t"); });
  SceneObject& obj = scene.Instantiate(*tpl, {1, 2, 3});
  EXPECT_EQ(log, (std::vector<std::string>{"t:create", "t:enable"}));  // created at once
  Probe* probe = obj.GetComponent<Probe>();
  int seen = -1;
  // The callback runs inside the first-frame hook, so it reads the field as it stands then: 42,
  // set after Instantiate returned, and not the initial 0.
  probe->onFirst = [&] { seen = probe->seenField; };
  probe->seenField = 42;
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(seen, 42);
  EXPECT_EQ(obj.GetTransform().Position(), glm::vec3(1, 2, 3));
}

TEST_F(LoadedScene, ObjectsCreatedDuringAFrameStartAtTheNextFrame) {
  Load([this](Scene& s) { s.CreateObject("spawner").AddComponent<Probe>(log, "s"); });
  Scene& scene = *engine.CurrentScene();
  auto tpl = MakeTemplate("Child", [this](SceneObject& root) { root.AddComponent<Probe>(log, "n"); });
  auto* spawner = scene.Find("spawner")->GetComponent<Probe>();
  bool spawned = false;
  spawner->onFrame = [&] {
    // The flag limits this to one child; without it the second frame would spawn again and add
    // another "n:create" to the log.
    if (!spawned) scene.Instantiate(*tpl);
    spawned = true;
  };
  engine.RunFrame(1.0 / 60);
  EXPECT_TRUE(std::find(log.begin(), log.end(), "n:create") != log.end());
  // The child was created in the middle of this frame, yet it gets neither its first-frame nor its
  // frame hook before the next one.
  EXPECT_TRUE(Only(log, ":first") == std::vector<std::string>{"s:first"});
  EXPECT_TRUE(Only(log, "n:frame").empty());
  log.clear();
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(Only(log, ":first"), std::vector<std::string>{"n:first"});
  EXPECT_EQ(Only(log, ":frame"), (std::vector<std::string>{"s:frame", "n:frame"}));
}

TEST_F(LoadedScene, DisabledAndInactiveBehavioursGetNoFrameCallsAndStartWhenFirstEnabled) {
  Load([this](Scene& s) {
    // Although SetEnabled comes after AddComponent, the log expected below holds neither an enable
    // nor a disable for this probe, just its create.
    s.CreateObject("off").AddComponent<Probe>(log, "off").SetEnabled(false);
    auto& hidden = s.CreateObject("hidden");
    hidden.SetActive(false);
    hidden.AddComponent<Probe>(log, "hid");
  });
  Scene& scene = *engine.CurrentScene();
  EXPECT_EQ(log, std::vector<std::string>{"off:create"});  // the inactive one is not even created
  engine.RunFrames(3);
  EXPECT_EQ(log, std::vector<std::string>{"off:create"});
  log.clear();
  scene.Find("off")->GetComponent<Probe>()->SetEnabled(true);
  // FindAny is needed because Find skips inactive objects. Activating the object also triggers the
  // create hook it has not had so far, followed by enable.
  scene.FindAny("hidden")->SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"off:enable", "hid:create", "hid:enable"}));
  log.clear();
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(Only(log, ":first"), (std::vector<std::string>{"off:first", "hid:first"}));
  log.clear();
  scene.Find("hidden")->SetActive(false);
  engine.RunFrame(1.0 / 60);
  std::erase(log, "off:step");  // whether a physics step fell in this frame does not matter here
  // Deactivating the object gives its probe one disable, and the frame that follows calls no
  // further hook on it.
  EXPECT_EQ(log, (std::vector<std::string>{"hid:disable", "off:frame", "off:after"}));
}

TEST_F(LoadedScene, DestroyWaitsForItsDelayTakesTheChildrenAndNullsEveryRef) {
  Load([this](Scene& s) {
    auto& parent = s.CreateObject("parent");
    parent.AddComponent<Probe>(log, "p");
    s.CreateObject("child", &parent).AddComponent<Probe>(log, "c");
  });
  Scene& scene = *engine.CurrentScene();
  Ref<SceneObject> parent = scene.Find("parent");
  Ref<Probe> childProbe = scene.Find("child")->GetComponent<Probe>();
  scene.Destroy(*parent, 0.5);
  // 0.45 s is short of the 0.5 s delay, so both refs must still hold; the further 0.1 s below
  // passes it.
  engine.RunSeconds(0.45);
  EXPECT_TRUE(parent);
  EXPECT_TRUE(childProbe);
  log.clear();
  engine.RunSeconds(0.1);
  EXPECT_FALSE(parent);
  // The ref to the child's component goes null too, though Destroy was given just the parent.
  EXPECT_FALSE(childProbe);
  EXPECT_EQ(scene.FindAny("child"), nullptr);
  EXPECT_TRUE(std::find(log.begin(), log.end(), "c:destroy") != log.end());
  EXPECT_TRUE(std::find(log.begin(), log.end(), "p:destroy") != log.end());
  std::size_t before = log.size();
  engine.RunFrames(2);
  EXPECT_EQ(log.size(), before);  // nothing of them runs again
}

TEST_F(LoadedScene, PhysicsStepsFollowScaledTimeWithAFixedStepAndACap) {
  Load([this](Scene& s) { s.CreateObject("a").AddComponent<Probe>(log, "a"); });
  engine.RunFrame(1.0 / 60);  // first frame: 0.0167 s owes no step yet
  EXPECT_EQ(engine.LastPhysicsSteps(), 0);
  // Two frames make 0.0333 s of game time, which covers one step of 0.02 s; the rest carries over
  // to later frames.
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(engine.LastPhysicsSteps(), 1);
  engine.GetTime().SetTimeScale(0);
  // A full real second passes here, but at scale 0 it adds no game time and so no steps.
  engine.RunFrame(1.0);
  EXPECT_EQ(engine.LastPhysicsSteps(), 0);
  EXPECT_DOUBLE_EQ(engine.GetTime().FrameDeltaTime(), 0.0);
  engine.GetTime().SetTimeScale(1);
  engine.RunFrame(10.0);  // a hitch: capped at a third of a second of game time
  EXPECT_NEAR(engine.GetTime().FrameDeltaTime(), 1.0 / 3.0, 1e-12);
  EXPECT_LE(engine.LastPhysicsSteps(), Time::kMaxStepsPerFrame);
  // Over a long run, 50 steps per game second.
  auto steps = [&] {
    // 600 frames of 1/60 s are 10 game seconds, or 500 steps. The margin of one allows for the
    // remainder carried in and out of the run and for rounding.
    int n = 0;
    for (int i = 0; i < 600; ++i) {
      engine.RunFrame(1.0 / 60);
      n += engine.LastPhysicsSteps();
    }
    return n;
  };
  int n = steps();
  EXPECT_GE(n, 499);
  EXPECT_LE(n, 501);
}

TEST_F(LoadedScene, UnloadingASceneDisablesAndDestroysEveryBehaviour) {
  Load([this](Scene& s) { s.CreateObject("a").AddComponent<Probe>(log, "a"); });
  engine.Scenes().Register("Other", [](Scene&) {});
  engine.RunFrame(1.0 / 60);
  log.clear();
  // Load only files the request; the old scene is torn down and replaced during the RunFrame
  // below.
  engine.Scenes().Load("Other");
  EXPECT_TRUE(log.empty() || log.back() != "a:destroy");  // not before the end of the frame
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(engine.CurrentScene()->Name(), "Other");
  // Exactly one disable and one destroy: the teardown must not run a hook twice.
  EXPECT_EQ(Only(log, ":disable"), std::vector<std::string>{"a:disable"});
  EXPECT_EQ(Only(log, ":destroy"), std::vector<std::string>{"a:destroy"});
}

}  // namespace
}  // namespace rb::test
