/*
 * Runs an Animator in a real engine on a figure of two bones and checks its states, blending,
 * layers, events, warnings and reports. A test first stores clips by name, then starts a
 * controller that refers to them, then sets parameters or asks for cross-fades and steps frames of
 * fixed length. Results are read from the bones' local rotations, the layer status, the list of
 * heard events or the captured log. Most clips hold one fixed pose, so a change of angle comes
 * from blending and can be worked out by hand. Frames last 0.05 s unless a test says otherwise,
 * which makes the frame counts below part of the expected values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimTestKit.h"
#include "engine/anim/AnimCommands.h"
#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"

namespace rb::test {
namespace {

// A two-bone figure (Pelvis, Spine) under "Fighter", with an Animator on the root.
struct TwoBones : ::testing::Test {
  Engine engine{QuietConfig()};
  ClipSet clips;
  // Owned by the scene, as is root. Both are null until Start has loaded it, so anything that uses
  // them has to come after Start.
  Animator* animator = nullptr;
  SceneObject* root = nullptr;
  std::vector<std::string> heard;

  // A clip that holds the pelvis and the spine at fixed pitches.
  void Hold(const std::string& name, float pelvis, float spine, double length = 1.0, bool loop = true) {
    auto doc = nlohmann::json::parse(R"({"bones": {}})");
    doc["length"] = length;
    doc["loop"] = loop;
    // A single key at 0 s, written as [time, x, y, z], holds the pitch for the whole clip.
    doc["bones"]["Pelvis"] = {{0.0, pelvis, 0, 0}};
    doc["bones"]["Spine"] = {{0.0, spine, 0, 0}};
    clips[name] = std::make_shared<const AnimationClip>(AnimationClip::FromJson(doc, name, name + ".json"));
  }
  void Clip(const std::string& name, const char* json) { clips[name] = ClipFrom(name, json); }

  void Start(const char* controllerJson) {
    // Clips are looked up by name here, so each one that the controller mentions has to be stored
    // before Start, even if the test does not play it.
    auto controller = ControllerFrom(controllerJson, clips);
    engine.Scenes().Register("S", [this, controller](Scene& s) {
      root = &s.CreateObject("Fighter");
      auto& pelvis = s.CreateObject("Pelvis", root);
      pelvis.GetTransform().SetLocalPosition({0, 1, 0});
      s.CreateObject("Spine", &pelvis);
      animator = &root->AddComponent<Animator>(controller);
    });
    // Loads the scene before returning, so root and animator are set when Start ends.
    engine.Scenes().LoadNow("S");
  }
  void Listen(std::initializer_list<const char*> names) {
    // Captures the pointer and not the text, so the names have to outlive the handler; string
    // literals do.
    for (const char* n : names) animator->AddEventHandler(n, [this, n] { heard.push_back(n); });
  }
  void Frame(double dt = 0.05) { engine.RunFrame(dt); }
  void Frames(int n, double dt = 0.05) {
    for (int i = 0; i < n; ++i) engine.RunFrame(dt);
  }
  // The rotation is local, so the spine's pitch does not include that of the pelvis, its parent.
  float Pitch(const char* bone) const { return PitchOf(root->FindDescendant(bone)->GetTransform().LocalRotation()); }
  std::string State(int layer = 0) const { return std::string(animator->CurrentState(layer)); }
};

// No transition leads to or from "Fall"; tests reach it by asking for a cross-fade.
const char* kLocomotion = R"({
  "parameters": [{"name": "isWalking", "type": "bool"}, {"name": "Go", "type": "trigger"}],
  "layers": [{"name": "Base", "default": "Idle",
    "states": [{"name": "Idle", "clip": "Idle"}, {"name": "Walk", "clip": "Walk"}, {"name": "Fall", "clip": "Fall"}],
    "transitions": [
      {"from": "Idle", "to": "Walk", "when": [{"param": "isWalking", "is": true}], "duration": 0.2},
      {"from": "Walk", "to": "Idle", "when": [{"param": "isWalking", "is": false}], "duration": 0.2}]}]})";

TEST_F(TwoBones, ABoolMovesBetweenStatesWithACrossFadeOfItsDuration) {
  Hold("Idle", 0, 0);
  Hold("Walk", 80, 40);
  // Not played here, but loading fails if a clip that the controller names is unknown.
  Hold("Fall", 0, 0);
  Start(kLocomotion);
  Frame();
  EXPECT_EQ(State(), "Idle");
  animator->SetBool("isWalking", true);
  Frame();  // the transition starts; nothing of Walk shows yet
  EXPECT_EQ(State(), "Walk");
  EXPECT_NEAR(Pitch("Pelvis"), 0.0f, 1e-3);
  Frame();
  EXPECT_NEAR(Pitch("Pelvis"), 20.0f, 1e-2);  // a quarter of the way
  EXPECT_NEAR(Pitch("Spine"), 10.0f, 1e-2);
  // The fade lasts 0.2 s, so each frame adds a quarter: three quarters of 80 is 60.
  Frames(2);
  EXPECT_NEAR(Pitch("Pelvis"), 60.0f, 1e-2);
  // One frame completes the fade; the other shows that the blend stays at Walk and does not
  // overshoot.
  Frames(2);
  EXPECT_NEAR(Pitch("Pelvis"), 80.0f, 1e-2);
  EXPECT_EQ(animator->Status(0).fadingFrom, "");
  // Back again, by the parameter's id this time.
  animator->SetBool(Animator::Hash("isWalking"), false);
  // One frame to start the transition and four to fade for 0.2 s.
  Frames(5);
  EXPECT_EQ(State(), "Idle");
  EXPECT_NEAR(Pitch("Pelvis"), 0.0f, 1e-2);
}

TEST_F(TwoBones, ACrossFadeCutIntoAnotherOneStartsFromTheBlendOnShow) {
  Hold("Idle", 0, 0);
  Hold("Walk", 80, 0);
  Hold("Fall", -40, 0);
  Start(kLocomotion);
  animator->SetBool("isWalking", true);
  Frames(3);  // half-way from Idle (0) to Walk (80): 40
  ASSERT_NEAR(Pitch("Pelvis"), 40.0f, 1e-2);
  // A fade asked for from outside has begun before the next update, so that update already moves
  // it on by 0.05 s, half of 0.1 s. A transition taken during an update, as above, shows nothing
  // of its target until the frame after.
  animator->CrossFadeInFixedTime("Fall", 0.1f);
  Frame();  // half-way from the frozen 40 to Fall's -40
  // The blend on show is kept as the starting pose, so the cut does not make the figure jump: (40
  // + -40) / 2 = 0.
  EXPECT_EQ(State(), "Fall");
  EXPECT_NEAR(Pitch("Pelvis"), 0.0f, 1e-2);
  Frame();
  EXPECT_NEAR(Pitch("Pelvis"), -40.0f, 1e-2);
}

TEST_F(TwoBones, CrossFadeRestartsAPlayingStateAndWarnsOnceForAnUnknownOne) {
  Hold("Idle", 0, 0);
  Hold("Walk", 0, 0);
  Hold("Fall", 0, 0, 2.0, false);
  Start(kLocomotion);
  animator->CrossFadeInFixedTime("Fall", 0.12f);
  Frames(10);
  // Ten frames are 0.5 s, a quarter of the 2 s clip.
  EXPECT_NEAR(animator->Status(0).normalizedTime, 0.25, 1e-6);
  animator->CrossFadeInFixedTime("Fall", 0.12f);
  // Read without a frame in between: the restart takes effect in the call itself, and the state
  // fades from its own earlier pose.
  EXPECT_EQ(animator->Status(0).normalizedTime, 0.0);
  EXPECT_EQ(animator->Status(0).fadingFrom, "Fall");

  CapturingSink capture(engine.GetLog());
  animator->CrossFadeInFixedTime("Fly", 0.1f);
  animator->CrossFadeInFixedTime("Fly", 0.1f);
  // Two calls leave one line, so a call repeated each frame does not flood the log, and the
  // playing state is left alone.
  EXPECT_EQ(capture.Count("Animator on 'Fighter': no state 'Fly'"), 1);
  EXPECT_EQ(State(), "Fall");
}

// "Upper" reaches only the spine and starts in "Empty", which has no clip, so the base layer shows
// through. Exit times are fractions of the clip: Swing leaves at its end, while Wait may leave at
// half-way if Hold is false.
const char* kUpperBody = R"({
  "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Hold", "type": "bool"}, {"name": "Variant", "type": "float"}],
  "layers": [{"name": "Base", "states": [{"name": "Idle", "clip": "Idle"}]},
    {"name": "Upper", "mask": ["Spine"], "default": "Empty",
     "states": [{"name": "Empty"}, {"name": "Swing", "clip": "Swing"},
                {"name": "Pick", "clips": ["V0", "V1", "V2", "V3"], "chooseBy": "Variant"}, {"name": "Wait", "clip": "Wait"}],
     "transitions": [
       {"from": "Empty", "to": "Swing", "when": [{"param": "Go"}]},
       {"from": "Swing", "to": "Empty", "exitTime": 1.0},
       {"from": "Wait", "to": "Empty", "exitTime": 0.5, "when": [{"param": "Hold", "is": false}]}]}]})";

TEST_F(TwoBones, ATriggerStaysSetUntilATransitionConsumesItAndFiresOnce) {
  Hold("Idle", 10, 10);
  // Lasts 0.5 s, which is ten frames after the one that enters it.
  Hold("Swing", 0, 60, 0.5, false);
  Hold("Wait", 0, 0, 1.0, true);
  for (const char* n : {"V0", "V1", "V2", "V3"}) Hold(n, 0, 0);
  Start(kUpperBody);
  animator->SetTrigger("Go");
  animator->SetTrigger("Go");  // twice before an update is still one swing
  Frame();
  EXPECT_EQ(State(1), "Swing");
  EXPECT_FALSE(animator->IsTriggerSet("Go"));
  // A trigger that no transition of the current state uses waits for one that does.
  animator->SetTrigger("Go");
  // 0.25 s into the swing. Its one transition waits for the exit time and does not use Go, so the
  // trigger has to stay set.
  Frames(5);
  EXPECT_EQ(State(1), "Swing");
  EXPECT_TRUE(animator->IsTriggerSet("Go"));
  Frames(5);  // the swing ends at its exit time; the waiting trigger starts the next one
  Frame();
  EXPECT_EQ(State(1), "Swing");
  EXPECT_FALSE(animator->IsTriggerSet("Go"));
  // The second swing ends within ten frames, so a trigger left over would have started a third by
  // now.
  Frames(11);
  Frame();
  EXPECT_EQ(State(1), "Empty");  // and no third swing
}

TEST_F(TwoBones, ALoopingStateLeavesOnlyWhenItPassesItsExitTimeWithTheConditionsHolding) {
  Hold("Idle", 0, 0);
  Hold("Swing", 0, 0);
  Hold("Wait", 0, 0, 1.0, true);
  for (const char* n : {"V0", "V1", "V2", "V3"}) Hold(n, 0, 0);
  Start(kUpperBody);
  animator->SetBool("Hold", true);
  // A duration of 0 cuts to the state without a blend, so its time counts from here.
  animator->CrossFadeInFixedTime("Wait", 0);
  Frames(14);  // 0.7 s: the exit point went by while held
  EXPECT_EQ(State(1), "Wait");
  // The exit at 0.5 s was missed, not put off: dropping Hold at 0.7 s must not end the state at
  // once.
  animator->SetBool("Hold", false);
  Frames(15);  // 1.45 s: released, but the next exit point is at 1.5
  EXPECT_EQ(State(1), "Wait");
  Frame();
  EXPECT_EQ(State(1), "Empty");
}

TEST_F(TwoBones, TheVariantIsChosenByItsFloatWhenTheStateIsEntered) {
  Hold("Idle", 0, 0);
  Hold("Swing", 0, 0);
  Hold("Wait", 0, 0);
  // Each variant has its own spine pitch, 10 to 40, so the pose shows which clip really plays.
  for (int v = 0; v < 4; ++v) Hold("V" + std::to_string(v), 0, 10.0f * (v + 1));
  Start(kUpperBody);
  for (int v = 0; v < 4; ++v) {
    animator->SetFloat("Variant", static_cast<float>(v));
    // From the second round on, Pick is already playing. Asking for it again enters it afresh, and
    // that is when the float is read.
    animator->CrossFadeInFixedTime("Pick", 0);
    Frame();
    EXPECT_EQ(animator->Status(1).clip, "V" + std::to_string(v));
    EXPECT_NEAR(Pitch("Spine"), 10.0f * (v + 1), 1e-3);
  }
  animator->SetFloat("Variant", 0);  // a later write does not swap the clip that is playing
  Frame();
  EXPECT_EQ(animator->Status(1).clip, "V3");
}

TEST_F(TwoBones, LayersWriteOnlyTheirMaskedBonesAndAdditiveLayersAddOnTop) {
  Hold("Idle", 10, 10);
  Hold("Swing", 70, 70, 1.0, true);
  Hold("Flinch", 5, 5, 1.0, true);
  // Layers apply in the listed order. "Half" pulls the 70 left by "Upper" towards Idle's 10: 70 +
  // (10 - 70) x 0.25 = 55. "React" has no mask, so its 5 degrees are added to both bones. Moving a
  // layer changes these sums.
  Start(R"({"parameters": [],
    "layers": [{"name": "Base", "states": [{"name": "Idle", "clip": "Idle"}]},
      {"name": "Upper", "mask": ["Spine"], "states": [{"name": "Swing", "clip": "Swing"}]},
      {"name": "Half", "mask": {"Spine": 0.5}, "weight": 0.5, "states": [{"name": "Idle2", "clip": "Idle"}]},
      {"name": "React", "blend": "additive", "states": [{"name": "Flinch", "clip": "Flinch"}]}]})");
  Frame();
  // Pelvis: only the base layer and the additive one reach it. Spine: 70, a quarter of the way back to
  // 10 (mask 0.5 x weight 0.5), then +5.
  EXPECT_NEAR(Pitch("Pelvis"), 15.0f, 1e-2);
  EXPECT_NEAR(Pitch("Spine"), 55.0f + 5.0f, 1e-2);
}

TEST_F(TwoBones, AFadeIntoAnEmptyStateFadesTheLayerOutOverTheLayersBelow) {
  Hold("Idle", 0, 20);
  Hold("Swing", 0, 80, 0.5, false);
  Hold("Wait", 0, 0);
  for (const char* n : {"V0", "V1", "V2", "V3"}) Hold(n, 0, 0);
  Start(kUpperBody);
  animator->CrossFadeInFixedTime("Swing", 0);
  Frame();
  EXPECT_NEAR(Pitch("Spine"), 80.0f, 1e-3);
  // Fading to a state without a clip lowers the layer's influence. After two frames it is at half:
  // 20 + (80 - 20) x 0.5 = 50, where a fade to the rest pose would give 40.
  animator->CrossFadeInFixedTime("Empty", 0.2f);
  Frame();
  Frame();
  EXPECT_NEAR(Pitch("Spine"), 50.0f, 1e-2);  // half-way back to the base layer's 20, not to rest
}

// ---- events ---------------------------------------------------------------------------------------

const char* kEvents = R"({
  "parameters": [{"name": "Go", "type": "trigger"}],
  "layers": [{"name": "Base", "default": "Steps",
    "states": [{"name": "Steps", "clip": "Steps"}, {"name": "Strike", "clip": "Strike"}],
    "transitions": [{"from": "Steps", "to": "Strike", "when": [{"param": "Go"}], "duration": 0.5}]}]})";

// Adds two clips with events but does not start anything, so a test can still replace a clip
// before it calls Start.
struct Events : TwoBones {
  void SetUp() override {
    Clip("Steps",
         R"({"length": 0.1, "loop": true, "events": [{"time": 0.06, "name": "b"}, {"time": 0.02, "name": "a"}]})");
    Clip("Strike", R"({"length": 0.8, "events": [{"time": 0.0, "name": "Swing"}, {"time": 0.1, "name": "Attack"},
                                                {"time": 0.3, "name": "StopAttack"}]})");
  }
};

TEST_F(Events, ALongFrameRaisesEverySkippedEventInClipOrderOncePerLoop) {
  Start(kEvents);
  Listen({"a", "b"});
  Frame(0.3);  // three loops of 0.1 s
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "a", "b", "a", "b"}));
  heard.clear();
  // 0.2 s in steps of 0.01 s: events near the border of two frames must be neither lost nor raised
  // twice.
  Frames(20, 0.01);  // another two loops in small steps: each event once per loop
  EXPECT_EQ(heard, (std::vector<std::string>{"a", "b", "a", "b"}));
}

TEST_F(Events, TheStateBeingEnteredRaisesItsEventsDuringTheCrossFade) {
  Start(kEvents);
  Listen({"Swing", "Attack", "StopAttack"});
  animator->SetTrigger("Go");
  Frame();  // the 0.5 s fade into Strike begins
  // Strike was entered at 0 s in the frame before and is now at 0.2 s, past Swing at 0.0 and
  // Attack at 0.1 but short of StopAttack at 0.3. The first of these needs the start of the span
  // to count on entry.
  Frames(4);
  EXPECT_EQ(heard, (std::vector<std::string>{"Swing", "Attack"}));
  EXPECT_NE(animator->Status(0).fadingFrom, "");
  Frames(20);
  EXPECT_EQ(heard, (std::vector<std::string>{"Swing", "Attack", "StopAttack"}));  // a one-shot does not repeat
}

TEST_F(Events, ADisabledAnimatorRaisesNothingAndKeepsItsPoseUntilEnabledAgain) {
  // Replaces the fixture's clip, which works because Start has not loaded the controller yet.
  Clip("Steps", R"({"length": 1, "loop": true, "bones": {"Spine": [[0, 0, 0, 0], [0.5, 50, 0, 0], [1, 0, 0, 0]]},
                   "events": [{"time": 0.3, "name": "a"}]})");
  Start(kEvents);
  Listen({"a"});
  Frames(4);  // 0.2 s
  float pose = Pitch("Spine");
  animator->SetEnabled(false);
  // One second passes, enough to reach the event at 0.3 s if time still ran.
  Frames(20);
  EXPECT_TRUE(heard.empty());
  // Compared exactly, as nothing may write to the bone while the Animator is disabled.
  EXPECT_EQ(Pitch("Spine"), pose);
  EXPECT_NEAR(animator->Status(0).normalizedTime, 0.2, 1e-9);
  animator->SetEnabled(true);
  Frames(2);  // picks up where it stopped
  EXPECT_EQ(heard, std::vector<std::string>{"a"});
  EXPECT_NEAR(animator->Status(0).normalizedTime, 0.3, 1e-9);
}

TEST_F(Events, HandlersOfADestroyedBehaviourAreDroppedAndARemovedOneIsSilent) {
  // Has no behaviour of its own; it serves as the owner that a handler's life is tied to.
  struct Listener : Behaviour {
    RB_BEHAVIOUR(Listener)
  };
  Start(kEvents);
  // Placed on an object of its own, so that destroying it leaves the Animator and the other
  // listener in place.
  auto& gone = engine.CurrentScene()->CreateObject("Gone", root).AddComponent<Listener>();
  auto& stays = root->AddComponent<Listener>();
  int fromGone = 0, fromStays = 0, removed = 0;
  animator->AddEventHandler(
      "a", [&] { ++fromGone; }, &gone);
  animator->AddEventHandler(
      "a", [&] { ++fromStays; }, &stays);
  // Has no owner, so it is dropped by its id.
  auto id = animator->AddEventHandler("a", [&] { ++removed; });
  Frame(0.1);
  EXPECT_EQ(fromGone + fromStays + removed, 3);
  // The handler has to go with its owner, without a call to remove it. The reference `gone` must
  // not be used once the object has been destroyed.
  engine.CurrentScene()->Destroy(gone.Object());
  animator->RemoveEventHandler(id);
  Frame(0.001);  // no event in it; the destroy happens at its end
  Frame(0.1);
  EXPECT_EQ(fromGone, 1);
  EXPECT_EQ(fromStays, 2);
  EXPECT_EQ(removed, 1);
}

// ---- parameters and reports -----------------------------------------------------------------------

TEST_F(TwoBones, AnUnknownOrMistypedParameterWarnsOncePerNameAndChangesNothing) {
  Hold("Idle", 0, 0);
  Hold("Walk", 0, 0);
  Hold("Fall", 0, 0);
  Start(kLocomotion);
  CapturingSink capture(engine.GetLog());
  animator->SetBool("isRunning", true);
  animator->SetBool("isRunning", false);
  // A different setter with the same unknown name adds no line: the warning is kept per name, not
  // per call.
  animator->SetTrigger("isRunning");
  animator->SetFloat("isWalking", 1.0f);
  // An unknown id has no name to show, so the warning quotes the number.
  animator->SetTrigger(Animator::Hash("Jump"));
  EXPECT_EQ(capture.Count("Animator on 'Fighter': unknown parameter 'isRunning'"), 1);
  EXPECT_EQ(capture.Count("'isWalking' is a bool parameter, not a float"), 1);
  EXPECT_EQ(capture.Count(fmt::format("unknown parameter id {}", Animator::Hash("Jump"))), 1);
  // The exact total shows that nothing else was logged for these five calls.
  EXPECT_EQ(capture.Lines().size(), 3u);
  EXPECT_FALSE(animator->GetBool("isWalking"));
  Frame();
  EXPECT_EQ(State(), "Idle");
}

TEST_F(TwoBones, DescribeAndTheConsoleShowEachLayersStateAndNormalizedTime) {
  Hold("Idle", 0, 0, 2.0, true);
  Hold("Swing", 0, 0, 0.5, false);
  Hold("Wait", 0, 0);
  for (const char* n : {"V0", "V1", "V2", "V3"}) Hold(n, 0, 0);
  Start(kUpperBody);
  // The "anim" command has to be registered before the console can run it.
  RegisterAnimCommands(engine);
  animator->SetTrigger("Go");
  // The first frame enters Swing at 0 s, so it has played five frames where Idle has played six:
  // 0.25 / 0.5 = 0.5 against 0.3 / 2 = 0.15.
  Frames(6);  // Idle at 0.3 s of 2, Swing at 0.25 s of 0.5
  nlohmann::json d;
  animator->Describe(d);
  EXPECT_EQ(d["layers"]["Base"]["state"], "Idle");
  EXPECT_DOUBLE_EQ(d["layers"]["Base"]["normalizedTime"].get<double>(), 0.15);
  EXPECT_EQ(d["layers"]["Upper"]["state"], "Swing");
  EXPECT_DOUBLE_EQ(d["layers"]["Upper"]["normalizedTime"].get<double>(), 0.5);
  // Taking the transition used up the trigger, so it is reported as false.
  EXPECT_EQ(d["parameters"]["Go"], false);

  auto result = engine.GetConsole().Execute("anim Fighter");
  EXPECT_TRUE(result.ok);
  // For each layer the console gives the state, its clip in brackets and the normalized time to
  // two decimals.
  EXPECT_EQ(result.text, "Fighter: Base Idle (Idle) 0.15 | Upper Swing (Swing) 0.50");
  // An object name that is not in the scene makes the command fail.
  EXPECT_FALSE(engine.GetConsole().Execute("anim Nobody").ok);
}

}  // namespace
}  // namespace rb::test
