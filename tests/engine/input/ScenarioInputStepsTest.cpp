/*
 * Runs small JSON scenarios against a menu scene to check the steps that play a user's input. A
 * step's input passes through the Input module, and two recorders in the scene note what arrives:
 * InputReader what game code can read in each frame, and Pad the pointer events of one element.
 * Tests compare these logs, or the failure text that Run returns. The logs live in the fixture and
 * are not cleared between two runs in one test.
 */
#include <gtest/gtest.h>

#include "engine/app/ScenarioInputSteps.h"
#include "engine/app/ScenarioRunner.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiBuild.h"

namespace rb {
namespace {

using json = nlohmann::json;
using Strings = std::vector<std::string>;

// Writes, each frame, what the game would read from Input.
class InputReader : public Behaviour {
  RB_BEHAVIOUR(InputReader)
 public:
  explicit InputReader(Strings& log) : log(log) {}
  // Adds one line a frame, left empty when nothing happened. The order of the checks fixes the
  // order of the words, so expected strings must follow it.
  void OnFrame() override {
    Input& in = *GetEngine().Service<Input>();
    std::string line;
    if (in.GetKeyDown(Key::Escape)) line += "esc ";
    if (in.GetKey(Key::W)) line += "w ";
    if (in.GetMouseButtonDown(0)) line += "m0down ";
    if (in.GetMouseButtonUp(0)) line += "m0up ";
    if (float h = in.GetAxis("Horizontal"); h != 0) line += fmt::format("h={:g} ", h);
    if (float x = in.GetAxis("Mouse X"); x != 0) line += fmt::format("mx={:g} ", x);
    for (const Touch& t : in.Touches()) line += fmt::format("t{}{} ", t.fingerId, TouchPhaseName(t.phase));
    log.push_back(line);
  }
  Strings& log;
};

// Counts the pointer events of its element by pointer id.
class Pad : public Behaviour, public PointerHandler {
  RB_BEHAVIOUR(Pad)
 public:
  explicit Pad(Strings& log) : log(log) {}
  void OnPointerDown(const PointerEvent& e) override {
    log.push_back(fmt::format("down#{} {:g},{:g}", e.pointerId, e.position.x, e.position.y));
  }
  void OnDrag(const PointerEvent& e) override {
    log.push_back(fmt::format("drag#{} {:g},{:g}", e.pointerId, e.position.x, e.position.y));
  }
  // Up and click are logged apart, so a release that does not count as a click can be told from
  // one that does.
  void OnPointerUp(const PointerEvent& e) override { log.push_back(fmt::format("up#{}", e.pointerId)); }
  void OnPointerClick(const PointerEvent& e) override { log.push_back(fmt::format("click#{}", e.pointerId)); }
  Strings& log;
};

// The logs are declared before the engine and so outlive it, because the behaviours in its scenes
// hold references to them.
struct InputScenarios : ::testing::Test {
  Strings frames;
  Strings pad;
  Engine engine{[] {
    EngineConfig c;
    c.logToStderr = false;
    return c;
  }()};
  void SetUp() override {
    engine.AddModule(std::make_shared<Input>());
    engine.Scenes().Register("Menu", [this](Scene& s) {
      s.CreateObject("Reader").AddComponent<InputReader>(frames);
      SceneObject& canvas = CreateCanvas(s, "Canvas");
      TextLabel& status = CreateText(canvas, "Status", RectSpec::At({0, 1}, {0, 0}, {400, 50}), "idle");
      Button& play = CreateButton(canvas, "Play", RectSpec::At({0.5f, 0.5f}, {0, 200}, {300, 100}), "Play");
      play.OnClick().AddPersistentListener([&status] { status.SetText("played"); });
      CreateButton(canvas, "Hidden", RectSpec::At({0.5f, 0.5f}, {0, -200}, {300, 100}), "Hidden");
      // Same centre as Hidden, larger and created after it, so it lies on top and takes the
      // pointer there.
      CreateImage(canvas, "Cover", RectSpec::At({0.5f, 0.5f}, {0, -200}, {400, 200}));
      CreateButton(canvas, "Ghost", RectSpec::At({0, 0}, {0, 0}, {100, 100}), "Ghost").Object().SetActive(false);
      // Spans 100 to 500 on both axes, with its centre at (300, 300).
      CreateImage(canvas, "Stick", RectSpec::At({0, 0}, {100, 100}, {400, 400})).Object().AddComponent<Pad>(pad);
    });
  }
  // Loads and runs a scenario; returns the failure text ("" when it passed).
  std::string Run(const std::string& steps, bool mustLoad = true) {
    ScenarioRunner runner(engine);
    // The step kinds have to be known before Load, which already checks each step's fields.
    RegisterInputScenarioSteps(runner);
    std::string error;
    bool loaded = runner.Load(json::parse(R"({"scene": "Menu", "steps": )" + steps + "}"), error);
    // The prefix keeps a scenario that did not load from passing for one whose step failed. Tests
    // that expect a load error get the bare text.
    if (!loaded) return mustLoad ? "did not load: " + error : error;
    if (runner.Run() != 0) return runner.FailureText();
    return {};
  }
  // Leaves out the frames in which nothing happened, so expected lists show the order of events
  // but not the idle frames between them.
  Strings Frames() {
    Strings out;
    for (auto& f : frames)
      if (!f.empty()) out.push_back(f);
    return out;
  }
};

TEST_F(InputScenarios, MalformedStepsNameTheirFault) {
  struct Case {
    const char* steps;
    const char* error;
  };
  const Case cases[] = {
      {R"([{"key": "Esc4pe"}])", "step 0 (key): unknown key 'Esc4pe'"},
      {R"([{"key": {"hold": "W"}}])", "unknown field 'hold'"},
      {R"([{"mouse": {"button": 3}}])", "button: expected a mouse button 0 (left), 1 (right) or 2 (middle)"},
      {R"([{"mouse": {"button": 0, "up": 0}}])", "not both"},
      {R"([{"mouse": {"move": [1]}}])", "move: expected [x, y]"},
      {R"([{"axes": {"Horizontal": 2}}])", "Horizontal: expected a value from -1 to 1"},
      {R"([{"axes": {"Sideways": 1}, "frames": 3}])", "unknown axis 'Sideways'"},
      {R"([{"axes": {"Vertical": 1}, "frames": -1}])", "frames: expected a whole number"},
      {R"([{"touches": [{"id": 0}]}])", "touch 0: pos: needed"},
      {R"([{"touches": [{"id": 0, "pos": [1, 2]}, {"id": 0, "phase": "ended"}]}])",
       "touch 1: finger 0 is listed twice"},
      {R"([{"touches": [{"id": 0, "phase": "tapped", "pos": [1, 2]}]}])", "phase: expected began, moved"},
      {R"([{"pointer": {"on": "Play"}}])", "expected at least one of"},
      {R"([{"pointer": {"id": -4, "down": [0, 0]}}])", "id: expected a finger id"},
      {R"([{"pointer": {"down": [0, 0], "up": false}}])", "up: expected true or [x, y]"},
      {R"([{"click": 3}])", "expected an object name"},
      {R"([{"expect": {"text": ["Status"]}}])", "text: expected [\"ObjectName\", \"text\"]"},
  };
  for (const Case& c : cases) {
    // These faults are found by Load, so the steps never run.
    std::string error = Run(c.steps, false);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.steps << " -> " << error;
  }
}

TEST_F(InputScenarios, KeysAndAxesReachTheGameForTheFramesTheyClaim) {
  EXPECT_EQ(Run(R"([{"key": "Escape"}, {"key": {"down": "W"}}, {"frames": 1}, {"key": {"up": "W"}},
                    {"axes": {"Horizontal": 0.5}, "frames": 2}, {"frames": 1}])"),
            "");
  // The frame that releases Escape is missing because the reader does not report key releases.
  // After its two frames the axis is back at zero and writes nothing either.
  EXPECT_EQ(Frames(), (Strings{"esc ", "w ", "w ", "h=0.5 ", "h=0.5 "}));
  EXPECT_EQ(Run(R"([{"key": {"up": "W"}}])"), "step 0 (key): key 'W' is not down");
  // The second step spells the key in lower case, and the message gives its proper name.
  std::string held = Run(R"([{"key": {"down": "W"}}, {"key": "w"}])");
  EXPECT_NE(held.find("step 1 (key): key 'W' is already down"), std::string::npos) << held;
}

TEST_F(InputScenarios, MouseStepsMoveClickAndScroll) {
  EXPECT_EQ(
      Run(R"([{"mouse": {"move": [50, 0]}}, {"mouse": {"button": 0}}, {"mouse": {"down": 0}}, {"mouse": {"up": 0}}])"),
      "");
  // 50 px at 0.1 a pixel read as 5. A "button" step is a press and a release in the following
  // frame, the same as separate "down" and "up" steps.
  EXPECT_EQ(Frames(), (Strings{"mx=5 ", "m0down ", "m0up ", "m0down ", "m0up "}));
  EXPECT_EQ(Run(R"([{"mouse": {"up": 1}}])"), "step 0 (mouse): mouse button 1 is not down");
}

TEST_F(InputScenarios, ClickPressesTheElementThroughTheEventSystemAndTextReadsItsLabel) {
  EXPECT_EQ(
      Run(R"([{"expect": {"text": ["Status", "idle"]}}, {"click": "Play"}, {"expect": {"text": ["Status", "played"]}},
                    {"expect": {"not": {"text": ["Status", "idle"]}}}])"),
      "");
  // A click is a real left button: the game sees it too, and the camera does not turn.
  EXPECT_EQ(Frames(), (Strings{"m0down ", "m0up "}));
}

TEST_F(InputScenarios, ClickFailsClearlyWhenThePlayerCouldNotDoIt) {
  struct Case {
    const char* steps;
    const char* error;
  };
  // The points are the elements' centres on a 1920 by 1080 screen: Hidden is at 1920 / 2 = 960 and
  // 540 - 200 = 340, and Status, 50 high at the top edge, is at 1080 - 25 = 1055.
  const Case cases[] = {
      {R"([{"click": "Nowhere"}])", "step 0 (click): no object named 'Nowhere' in scene 'Menu'"},
      {R"([{"click": "Ghost"}])", "'Ghost' is inactive"},
      {R"([{"click": "Reader"}])", "'Reader' is not a UI element"},
      {R"([{"click": "Hidden"}])", "'Hidden' is covered by 'Canvas/Cover' at (960, 340)"},
      {R"([{"click": "Status"}])", "nothing at (200, 1055) takes the pointer"},
  };
  for (const Case& c : cases) {
    std::string error = Run(c.steps);
    EXPECT_NE(error.find(c.error), std::string::npos) << c.steps << " -> " << error;
  }
  // Play can be clicked in the test above, so the lock is what stops it here.
  engine.Service<Input>()->SetCursorLock(CursorLockMode::Locked);
  std::string locked = Run(R"([{"click": "Play"}])");
  EXPECT_NE(locked.find("the cursor is locked"), std::string::npos) << locked;
}

TEST_F(InputScenarios, PointerStepsDragAFingerOrTheMouseRelativeToTheElement) {
  EXPECT_EQ(Run(R"([{"pointer": {"on": "Stick", "id": 0, "down": [0, 0], "drag": [[50, 0], [500, 0]]}},
                    {"frames": 2},
                    {"pointer": {"on": "Stick", "id": 0, "up": true}},
                    {"pointer": {"down": [150, 150], "up": [160, 140]}}])"),
            "");
  // With "on", positions count from the element's centre: 300 + 50 = 350 and 300 + 500 = 800. The
  // last lies beyond the right edge at 500, yet the pad still gets the drag, since it took the
  // press; the release out there is no click. Without "on" they are screen positions, and without
  // an id the pointer is the mouse, -1.
  EXPECT_EQ(pad, (Strings{"down#0 300,300", "drag#0 350,300", "drag#0 800,300", "up#0", "down#-1 150,150",
                          "drag#-1 160,140", "up#-1", "click#-1"}));
  // The finger was a touch the game could see, one frame per phase.
  Strings f = Frames();
  // Stops the test before the lines below index past the end.
  ASSERT_GE(f.size(), 6u);
  EXPECT_EQ(f[0], "t0began ");
  EXPECT_EQ(f[1], "t0moved ");
  // The two drag points take a frame each, f[1] and f[2], and the two idle frames follow as f[3]
  // and f[4].
  EXPECT_EQ(f[3], "t0stationary ");
  EXPECT_EQ(f[5], "t0ended ");

  EXPECT_EQ(Run(R"([{"pointer": {"id": 2, "drag": [[1, 1]]}}])"),
            "step 0 (pointer): pointer 2 is not down (start with \"down\")");
  std::string covered = Run(R"([{"pointer": {"on": "Hidden", "id": 1, "down": [0, 0]}}])");
  EXPECT_NE(covered.find("'Hidden' is covered by 'Canvas/Cover'"), std::string::npos) << covered;
}

TEST_F(InputScenarios, TouchStepsFollowTheFingersFrameByFrame) {
  EXPECT_EQ(Run(R"([{"touches": [{"id": 0, "pos": [200, 200]}]},
                    {"touches": [{"id": 0, "pos": [220, 200]}, {"id": 1, "phase": "began", "pos": [250, 250]}]},
                    {"touches": []},
                    {"touches": [{"id": 0, "phase": "ended"}, {"id": 1, "phase": "canceled"}]},
                    {"frames": 1}])"),
            "");
  // A finger listed without a phase gets it from its state: new is began, a changed position is
  // moved. One that is down but not listed stays where it is and reads stationary.
  EXPECT_EQ(Frames(), (Strings{"t0began ", "t0moved t1began ", "t0stationary t1stationary ", "t0ended t1canceled "}));
  // Both fingers go up, but the canceled one makes no click.
  EXPECT_EQ(pad, (Strings{"down#0 200,200", "drag#0 220,200", "down#1 250,250", "up#0", "click#0", "up#1"}));
  EXPECT_EQ(Run(R"([{"touches": [{"id": 4, "phase": "moved", "pos": [1, 1]}]}])"),
            "step 0 (touches): finger 4 is not down");
}

TEST_F(InputScenarios, WithoutAnInputModuleTheStepsSaySo) {
  // SetUp has added the module, so it is taken out again before the scenario runs.
  engine.GetServices().Remove<Input>();
  EXPECT_EQ(Run(R"([{"key": "Escape"}])"), "step 0 (key): this engine has no Input module");
}

}  // namespace
}  // namespace rb
