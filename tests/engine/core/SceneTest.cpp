/*
 * Checks how a scene finds its objects, keeps its lists up to date and orders its systems. The
 * lookup tests share a small tree with inactive, disabled and same-named members, change it step
 * by step and compare the scene's answers with a fresh walk over all objects. Other tests cover
 * requests to change scene, the order in which systems run in each phase of a frame, and refs that
 * turn null when their target goes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Probe.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneSystem.h"

namespace rb::test {
namespace {

// Has no hooks of its own; it only gives the component searches a type to look for.
class Marker : public Behaviour {
  RB_BEHAVIOUR(Marker)
};

struct Lookups : ::testing::Test {
  Engine engine{[] {
    EngineConfig c;
    c.logToStderr = false;
    return c;
  }()};
  void SetUp() override {
    // The tree is a with the inactive child hidden, then b with a second object named a. Markers
    // sit on the first a, on hidden and on b, where the component is disabled.
    engine.Scenes().Register("S", [](Scene& s) {
      auto& a = s.CreateObject("a");
      a.SetTag("Ai");
      a.AddComponent<Marker>();
      auto& hidden = s.CreateObject("hidden", &a);
      hidden.SetActive(false);
      hidden.SetTag("Ai");
      hidden.AddComponent<Marker>();
      auto& b = s.CreateObject("b");
      b.SetTag("Ai");
      b.AddComponent<Marker>().SetEnabled(false);
      s.CreateObject("a", &b);  // a second "a", deeper and later
    });
    engine.Scenes().LoadNow("S");
  }
  Scene& scene() { return *engine.CurrentScene(); }
};

TEST_F(Lookups, FindsActiveObjectsInSceneOrderAndChildrenAlsoWhenInactive) {
  // Both objects named a are active; having no parent tells the first one from the one below b.
  EXPECT_EQ(scene().Find("a")->Parent(), nullptr);  // the first in scene order
  EXPECT_EQ(scene().Find("hidden"), nullptr);
  ASSERT_NE(scene().FindAny("hidden"), nullptr);
  EXPECT_EQ(scene().Find("a")->FindChild("hidden"), scene().FindAny("hidden"));
  EXPECT_EQ(scene().Find("nothing"), nullptr);
  auto tagged = scene().FindAllWithTag("Ai");
  // hidden carries the tag too but is left out because it is inactive.
  ASSERT_EQ(tagged.size(), 2u);
  EXPECT_EQ(tagged[0]->Name(), "a");
  EXPECT_EQ(tagged[1]->Name(), "b");
  EXPECT_EQ(scene().FindWithTag("Player"), nullptr);
  // Components on active objects, enabled or not.
  EXPECT_EQ(scene().FindAll<Marker>().size(), 2u);
  EXPECT_EQ(&scene().FindFirst<Marker>()->Object(), scene().Find("a"));
}

// The kept activity answers, tag lists and component lists against a fresh walk, after each kind of change.
TEST_F(Lookups, KeptActivityAndTagListsFollowActivationReparentingRetaggingAndDestroys) {
  // Works out each answer from the parent links, tags and components, then compares it with what
  // the scene returns. The lists are compared element by element, so the order must match the
  // scene order too. Call it after every change, because a list that was not refreshed shows up
  // only then.
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    for (SceneObject* o : scene().AllObjects(true)) {
      bool walked = !o->Destroyed();
      // Starts at the object itself, so its own switch counts along with those of all its
      // ancestors.
      for (SceneObject* p = o; p; p = p->Parent()) walked = walked && p->ActiveSelf();
      EXPECT_EQ(o->ActiveInHierarchy(), walked) << o->Path();
    }
    for (const char* tag : {"Ai", "Player"}) {
      std::vector<SceneObject*> walked;
      for (SceneObject* o : scene().AllObjects(false))
        if (o->Tag() == tag) walked.push_back(o);
      EXPECT_EQ(scene().FindAllWithTag(tag), walked) << tag;
      EXPECT_EQ(scene().FindWithTag(tag), walked.empty() ? nullptr : walked.front()) << tag;
    }
    std::vector<Marker*> markers;
    for (SceneObject* o : scene().AllObjects(false))
      for (Marker* m : o->GetComponents<Marker>()) markers.push_back(m);
    EXPECT_EQ(scene().Kept<Marker>(), markers);
    EXPECT_EQ(scene().FindAll<Marker>(), markers);
  };
  SceneObject& a = *scene().Find("a");
  SceneObject& b = *scene().Find("b");
  SceneObject& hidden = *scene().FindAny("hidden");
  check("loaded");
  SceneObject& deep = scene().CreateObject("deep", &hidden);
  deep.SetTag("Ai");
  check("made under an inactive parent");
  EXPECT_FALSE(deep.ActiveInHierarchy());
  deep.GetTransform().SetParent(&b.GetTransform());
  check("moved under an active parent");
  EXPECT_TRUE(deep.ActiveInHierarchy());
  // deep now hangs below b, whose whole branch comes after that of a, so it is last.
  EXPECT_EQ(scene().FindAllWithTag("Ai").back(), &deep);
  deep.GetTransform().SetParent(&hidden.GetTransform());
  check("moved back");
  EXPECT_FALSE(deep.ActiveInHierarchy());
  hidden.SetActive(true);
  check("its parent switched on");
  EXPECT_TRUE(deep.ActiveInHierarchy());
  a.SetActive(false);
  check("the grandparent switched off");
  EXPECT_FALSE(deep.ActiveInHierarchy());
  // Switching off the grandparent leaves the object's own switch on, so it comes back when a does.
  EXPECT_TRUE(deep.ActiveSelf());
  a.SetActive(true);
  b.SetTag("Player");
  check("retagged");
  EXPECT_EQ(scene().FindWithTag("Player"), &b);
  // b now has two markers, the disabled one from SetUp and this one, and both belong in the lists.
  b.AddComponent<Marker>();
  check("a component added to an object already there");
  // Taken out of its parent, an object is a root of the scene: still found, listed and drawn.
  deep.AddComponent<Marker>();
  deep.GetTransform().SetParent(&b.GetTransform());
  // The detour through b makes deep leave a parent that is neither hidden nor the scene's top
  // level.
  deep.GetTransform().SetParent(nullptr);
  check("taken out of its parent");
  EXPECT_EQ(scene().Roots().back(), &deep);
  EXPECT_EQ(scene().Find("deep"), &deep);
  EXPECT_EQ(scene().Kept<Marker>().back(), deep.GetComponent<Marker>());
  deep.GetTransform().SetParent(&hidden.GetTransform());
  check("given a parent again");
  EXPECT_EQ(std::count(scene().Roots().begin(), scene().Roots().end(), &deep), 0);
  // Objects of other kinds coming and going leave the lists right.
  for (int i = 0; i < 3; ++i) scene().Destroy(scene().CreateObject("spark", &a));
  engine.RunFrame(1.0 / 60);
  check("others made and destroyed");
  scene().Destroy(deep);
  engine.RunFrame(1.0 / 60);
  check("destroyed");
  // b now has the tag Player and deep is gone, while hidden has been switched on and so counts.
  EXPECT_EQ(scene().FindAllWithTag("Ai").size(), 2u);  // a and hidden
}

TEST_F(Lookups, AnUnknownSceneNameLogsAnErrorAndKeepsTheCurrentScene) {
  // Must exist before the load attempt, since it is there to catch the error that attempt logs.
  CapturingSink capture(engine.GetLog());
  EXPECT_FALSE(engine.Scenes().Load("Nowhere"));
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(scene().Name(), "S");
  EXPECT_TRUE(capture.Contains("unknown scene \"Nowhere\""));
}

TEST_F(Lookups, ASceneLoadRequestedDuringAFrameHappensAtItsEnd) {
  engine.Scenes().Register("T", [](Scene& s) { s.CreateObject("t"); });
  engine.Scenes().Load("T");
  EXPECT_EQ(scene().Name(), "S");
  engine.RunFrame(1.0 / 60);
  EXPECT_EQ(scene().Name(), "T");
  EXPECT_NE(scene().Find("t"), nullptr);
}

// Scene systems that write each phase hook they receive into one shared log.
std::vector<std::string>* systemLog = nullptr;

// Each Order makes a separate type, so one scene can hold several recorders. The scene constructs
// them with nothing but itself as argument, which is why the log is reached through a global
// pointer; that pointer must be set before any hook runs.
template <int Order>
class Recorder : public SceneSystem {
 public:
  static constexpr int kPhaseOrder = Order;
  explicit Recorder(Scene&) {}
  void BeginFrame() override { Add("begin"); }
  void PhysicsStep(double) override { Add("step"); }
  void AnimationUpdate(double) override {
    Add("anim");
    if (onAnimation) onAnimation();
  }
  void AfterFrame() override { Add("after"); }
  void EndFrame() override { Add("end"); }
  void Add(const char* what) { systemLog->push_back(std::to_string(Order) + ":" + what); }
  std::function<void()> onAnimation;
};

struct SystemOrderTest : ::testing::Test {
  std::vector<std::string> log;
  Engine engine{[] {
    EngineConfig c;
    c.logToStderr = false;
    return c;
  }()};
  void SetUp() override { systemLog = &log; }
  void TearDown() override { systemLog = nullptr; }
  // Returns the orders that logged the given hook, in call order: "300:anim" gives "300" for
  // "anim".
  std::vector<std::string> Phase(const std::string& hook) const {
    std::vector<std::string> out;
    for (auto& l : log)
      if (l.ends_with(":" + hook)) out.push_back(l.substr(0, l.find(':')));
    return out;
  }
};

TEST_F(SystemOrderTest, EveryPhaseRunsTheSystemsByTheirDeclaredOrderWhateverWasCreatedFirst) {
  engine.Scenes().Register("S", [](Scene& s) {
    s.System<Recorder<300>>();
    s.System<Recorder<100>>();
    s.System<Recorder<200>>();
  });
  engine.Scenes().LoadNow("S");
  // 0.02 s is exactly one physics step, so the step phase lists each system once like the others.
  engine.RunFrame(0.02);
  const std::vector<std::string> expected{"100", "200", "300"};
  for (const char* hook : {"begin", "step", "anim", "after", "end"}) EXPECT_EQ(Phase(hook), expected) << hook;
}

TEST_F(SystemOrderTest, ASystemCreatedDuringAPhaseRunsNoneTwiceAndJoinsFromTheNextFrame) {
  engine.Scenes().Register("S", [](Scene& s) {
    auto& late = s.System<Recorder<300>>();
    // Order 100 belongs before the system that is running now, so adding it to the phase under way
    // could shift the list and call 300 a second time. The callback runs again in the next frame,
    // where the same request adds no second recorder.
    late.onAnimation = [&s] { s.System<Recorder<100>>(); };
  });
  engine.Scenes().LoadNow("S");
  engine.RunFrame(0.02);
  EXPECT_EQ(Phase("anim"), (std::vector<std::string>{"300"}));
  log.clear();
  engine.RunFrame(0.02);
  EXPECT_EQ(Phase("anim"), (std::vector<std::string>{"100", "300"}));
}

TEST(Refs, ReadNullOnceTheirTargetIsGoneAndCompareByTarget) {
  EngineConfig c;
  c.logToStderr = false;
  Engine engine(c);
  engine.Scenes().Register("S", [](Scene& s) { s.CreateObject("x").AddComponent<Marker>(); });
  engine.Scenes().LoadNow("S");
  Ref<SceneObject> obj = engine.CurrentScene()->Find("x");
  Ref<Marker> marker = obj->GetComponent<Marker>();
  // A ref converts to one of its base type and still compares equal to the same target.
  Ref<Behaviour> asBase = marker;
  EXPECT_TRUE(asBase == marker.Get());
  engine.Scenes().LoadNow("S");  // a fresh copy of the scene
  // The reloaded scene has an x of its own, but a ref follows the object and not its name, so it
  // reads null.
  EXPECT_FALSE(obj);
  EXPECT_FALSE(marker);
  EXPECT_FALSE(asBase);
  EXPECT_EQ(marker.Get(), nullptr);
}

}  // namespace
}  // namespace rb::test
