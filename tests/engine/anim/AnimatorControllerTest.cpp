/*
 * Checks how controllers are loaded from JSON, how parameter names become ids, and how a state
 * with several clips picks one. The error cases wrap a piece of layer JSON in an otherwise valid
 * document, load it with a small set of known clips and look for a fragment of the message.
 * Loading has to fail with an AnimationLoadError; the Animator does not take part. The variant
 * test loads a good controller and calls its clip choice directly with parameter values.
 */
#include <gtest/gtest.h>

#include <string>

#include "AnimTestKit.h"
#include "engine/anim/AnimationLoadError.h"

namespace rb::test {
namespace {

// A valid controller with one hole, "%s", that each case fills.
std::string WithLayer(const std::string& layerBody) {
  // The body is pasted in after the layer's name, so it has to be a run of JSON members without a
  // comma at either end. One parameter of each type is declared for the cases to refer to, rightly
  // or wrongly.
  return R"({"parameters": [{"name": "isWalking", "type": "bool"}, {"name": "Sword", "type": "float"},
                            {"name": "Go", "type": "trigger"}],
             "layers": [{"name": "Base", )" +
         layerBody + "}]}";
}

TEST(AnimatorController, AMalformedControllerNamesTheFileThePlaceAndTheFault) {
  // The controller's clip lookup knows these two names and returns null for others, which is how
  // 'Idel' becomes an unknown clip.
  ClipSet clips{{"Idle", ClipFrom("Idle", R"({"length": 1, "loop": true})")},
                {"Walk", ClipFrom("Walk", R"({"length": 1, "loop": true})")}};
  // Ends in a comma because a "transitions" member follows in each use. "Empty" has no clip, which
  // the exit time case needs.
  const std::string twoStates =
      R"("states": [{"name": "Idle", "clip": "Idle"}, {"name": "Walk", "clip": "Walk"}, {"name": "Empty"}], )";
  struct Case {
    std::string json;
    const char* message;
  };
  // The cases with a bad parameter also have an empty "layers", an error in itself, so they pass
  // only if parameters are checked before layers. Transitions and conditions are counted from 1 in
  // the messages.
  const Case cases[] = {
      {R"({"layers": []})", "test.controller.json: missing field 'parameters'"},
      {R"({"parameters": [{"name": "x", "type": "int"}], "layers": []})",
       "parameter 'x': type 'int' is not bool, float or trigger"},
      {R"({"parameters": [{"name": "x", "type": "bool"}, {"name": "x", "type": "float"}], "layers": []})",
       "parameter 'x': is declared twice"},
      {R"({"parameters": [{"name": "t", "type": "trigger", "default": true}], "layers": []})",
       "parameter 't': a trigger has no default"},
      {R"({"parameters": [], "layers": []})", "'layers' must be a non-empty array"},
      {WithLayer(R"("states": [{"name": "Idle", "clip": "Idel"}])"), "layer 'Base' state 'Idle': unknown clip 'Idel'"},
      {WithLayer(R"("states": [{"name": "Idle", "clip": "Idle"}, {"name": "Idle"}])"),
       "layer 'Base' state 'Idle': is declared twice"},
      {WithLayer(R"("states": [{"name": "Any"}])"), "'Any' is reserved"},
      {WithLayer(R"("states": [{"name": "Pick", "clips": ["Idle", "Walk"]}])"),
       "state 'Pick': several 'clips' need 'chooseBy'"},
      {WithLayer(R"("states": [{"name": "Pick", "clips": ["Idle", "Walk"], "chooseBy": "Go"}])"),
       "'chooseBy' parameter 'Go' is not a float"},
      {WithLayer(R"("mask": ["Spine", "Tail"], "states": [{"name": "Idle"}])"),
       "layer 'Base' mask: 'Tail' is not a bone"},
      {WithLayer(R"("default": "Run", "states": [{"name": "Idle"}])"), "default state 'Run' is not one of its states"},
      {WithLayer(twoStates + R"("transitions": [{"from": "Idle", "to": "Run", "when": [{"param": "Go"}]}])"),
       "layer 'Base' transition 1 (Idle -> Run): target 'Run' is not a state"},
      {WithLayer(twoStates +
                 R"("transitions": [{"from": "Idle", "to": "Walk", "when": [{"param": "isWalkng", "is": true}]}])"),
       "transition 1 (Idle -> Walk) condition 1: unknown parameter 'isWalkng'"},
      {WithLayer(twoStates + R"("transitions": [{"from": "Idle", "to": "Walk", "when": [{"param": "isWalking"}]}])"),
       "bool 'isWalking' needs \"is\": true or false"},
      {WithLayer(
           twoStates +
           R"("transitions": [{"from": "Idle", "to": "Walk", "when": [{"param": "Sword", "op": "=>", "value": 1}]}])"),
       "'op' '=>' is not one of"},
      {WithLayer(twoStates +
                 R"("transitions": [{"from": "Idle", "to": "Walk", "when": [{"param": "Go", "is": true}]}])"),
       "trigger 'Go' takes no 'is'"},
      {WithLayer(twoStates + R"("transitions": [{"from": "Idle", "to": "Walk"}])"),
       "has neither conditions ('when') nor an 'exitTime'"},
      {WithLayer(twoStates + R"("transitions": [{"from": "Any", "to": "Walk", "exitTime": 0.5}])"),
       "from any state cannot have an exit time"},
      {WithLayer(twoStates + R"("transitions": [{"from": "Empty", "to": "Walk", "exitTime": 0.5}])"),
       "'Empty' plays no clip, so it has no exit time"},
      {WithLayer(twoStates + R"("transitions": [{"from": ["Idle", "Jog"], "to": "Walk", "exitTime": 1}])"),
       "source 'Jog' is not a state"},
  };
  for (const auto& c : cases) {
    try {
      ControllerFrom(c.json.c_str(), clips);
      // Runs when a bad controller loads without an exception; the loop then goes on to the next
      // case.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const AnimationLoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(AnimatorController, ParameterIdsAreFnv1aAndStable) {
  // Published FNV-1a test vectors: the ids must never change between builds or machines.
  EXPECT_EQ(AnimParameterHash(""), static_cast<std::int32_t>(0x811c9dc5u));
  // Ids are signed, so the unsigned vector is cast: 0xe40c292c has its top bit set and becomes a
  // negative id.
  EXPECT_EQ(AnimParameterHash("a"), static_cast<std::int32_t>(0xe40c292cu));
  EXPECT_EQ(AnimParameterHash("foobar"), static_cast<std::int32_t>(0xbf9cf968u));
  // Checked while compiling, so the hash has to stay constexpr, and a clash between these two
  // names would stop the build.
  static_assert(AnimParameterHash("isWalking") != AnimParameterHash("Block"));
}

TEST(AnimatorController, ChoosesAVariantBySummedFloatsWrappedIntoTheClipCount) {
  ClipSet clips;
  for (const char* n : {"V0", "V1", "V2", "V3"}) clips[n] = ClipFrom(n, R"({"length": 1})");
  auto c = ControllerFrom(R"({"parameters": [{"name": "Sword", "type": "float"}, {"name": "Mace", "type": "float"}],
      "layers": [{"name": "Base", "states": [{"name": "Attack", "clips": ["V0", "V1", "V2", "V3"], "chooseBy": ["Sword", "Mace"]}]}]})",
                          clips);
  // A reference into the controller, valid for as long as `c` is held.
  const auto& state = c->Layers()[0].states[0];
  struct Case {
    float sword, mace;
    const char* clip;
  };
  // The floats are added and the sum is wrapped into 0..3. So 3 + 2 = 5 gives V1, 7 gives V3, and
  // -1 gives V3 too, where a plain C++ remainder would give the invalid index -1. The fraction in
  // 1.2 does not move it off V1.
  for (const Case& k : {Case{0, 0, "V0"}, Case{2, 0, "V2"}, Case{0, 3, "V3"}, Case{3, 2, "V1"}, Case{1.2f, 0, "V1"},
                        Case{-1, 0, "V3"}, Case{7, 0, "V3"}}) {
    // The values are passed in the order in which the parameters are declared: Sword, then Mace.
    EXPECT_EQ(c->ChooseClip(state, {k.sword, k.mace})->Name(), k.clip) << k.sword << " + " << k.mace;
  }
}

}  // namespace
}  // namespace rb::test
