/*
 * Checks animation clips from their JSON to what they give back: bone rotations and height at a
 * time, the events in a span of time, and the error text for bad input. The tests write clips
 * inline, so the expected angles can be worked out from the keys beside them. Sampling takes a
 * time and needs no engine or scene. Event collection takes a span, and the caller says whether
 * its start counts. Loader errors are matched by a fragment of their text, so the wording of file,
 * place and fault is part of what is tested.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnimTestKit.h"
#include "engine/anim/AnimJson.h"
#include "engine/anim/AnimationLoadError.h"

namespace rb::test {
namespace {

// These indices have to match the ones that the loader gives to the names "Pelvis" and "Spine" in
// the JSON below.
constexpr int kPelvis = 0;
constexpr int kSpine = 1;

TEST(AnimationClip, SamplesKeysWithSlerpHoldsTheEndsAndLeavesUnkeyedBonesAtRest) {
  auto clip = ClipFrom("Lean", R"({"length": 2, "bones": {"Pelvis": [[0.5, 0, 0, 0], [1.5, 90, 0, 0]]},
                                   "height": [[0, 0], [2, -0.4]]})");
  EXPECT_NEAR(PitchOf(clip->SampleRotation(kPelvis, 0.0)), 0.0f, 1e-3);  // before the first key
  // A quarter of the way from the key at 0.5 s to the one at 1.5 s: 0.25 x 90 = 22.5.
  EXPECT_NEAR(PitchOf(clip->SampleRotation(kPelvis, 0.75)), 22.5f, 1e-3);
  EXPECT_NEAR(PitchOf(clip->SampleRotation(kPelvis, 1.0)), 45.0f, 1e-3);
  EXPECT_NEAR(PitchOf(clip->SampleRotation(kPelvis, 1.9)), 90.0f, 1e-3);  // after the last
  EXPECT_NEAR(PitchOf(clip->SampleRotation(kPelvis, 7.0)), 90.0f, 1e-3);  // a one-shot holds its end
  EXPECT_FALSE(clip->Animates(kSpine));
  EXPECT_EQ(clip->SampleRotation(kSpine, 1.0), glm::quat(1, 0, 0, 0));
  // Height is interpolated between its own keys: half-way from 0 to -0.4 is -0.2.
  EXPECT_NEAR(clip->SampleHeight(1.0), -0.2f, 1e-6);
}

// From 170 to -170 is 20 degrees through 180 but 340 through 0. The middle may read as 180 or
// -180, which are the same rotation, hence the abs; the long way would give 0.
TEST(AnimationClip, SlerpTakesTheShortWayRound) {
  auto clip = ClipFrom("Turn", R"({"length": 1, "bones": {"Pelvis": [[0, 170, 0, 0], [1, -170, 0, 0]]}})");
  // Through 180 degrees, not back through 0.
  EXPECT_NEAR(std::abs(PitchOf(clip->SampleRotation(kPelvis, 0.5))), 180.0f, 1e-2);
}

TEST(AnimationClip, ALoopingClipWrapsItsTime) {
  auto clip = ClipFrom("Swing", R"({"length": 1, "loop": true, "bones": {"Spine": [[0, 0, 0, 0], [1, 40, 0, 0]]}})");
  // 2.25 s wraps to 0.25 s in the third pass, a quarter of the way to 40.
  EXPECT_NEAR(PitchOf(clip->SampleRotation(kSpine, 2.25)), 10.0f, 1e-3);
}

TEST(AnimationClip, CollectsEachEventOncePerPassInClipOrder) {
  // The events are listed out of time order on purpose: the results have to come back sorted by
  // time.
  auto loop = ClipFrom("Loop", R"({"length": 1, "loop": true,
      "events": [{"time": 0.5, "name": "b"}, {"time": 0.2, "name": "a"}, {"time": 0.0, "name": "start"}]})");
  auto once =
      ClipFrom("Once", R"({"length": 1, "events": [{"time": 1.0, "name": "end"}, {"time": 0.3, "name": "mid"}]})");
  struct Case {
    const AnimationClip* clip;
    double from, to;
    // The event at `to` counts, while one at `from` counts only with this flag. So 0.2..0.5 gives
    // b at 0.5 but not a at 0.2, and spans laid end to end raise nothing twice.
    bool includeFrom;
    std::vector<std::string> expected;
  };
  // In the span 0.3..2.3 the loop meets b at 0.5, start at 1.0, a at 1.2, b at 1.5, start at 2.0
  // and a at 2.2.
  const std::vector<Case> cases = {
      {loop.get(), 0.0, 0.6, true, {"start", "a", "b"}},
      {loop.get(), 0.0, 0.6, false, {"a", "b"}},  // already passed the start
      {loop.get(), 0.5, 0.5, false, {}},          // no time passed
      {loop.get(), 0.2, 0.5, false, {"b"}},       // the one at `from` was raised by the last update
      {loop.get(), 0.3, 2.3, false, {"b", "start", "a", "b", "start", "a"}},  // two loops in one span
      {once.get(), 0.0, 5.0, false, {"mid", "end"}},                          // a one-shot raises its events once only
      {once.get(), 1.0, 5.0, false, {}},
  };
  for (const auto& c : cases) {
    std::vector<const ClipEvent*> out;
    EXPECT_TRUE(c.clip->CollectEvents(c.from, c.to, c.includeFrom, out));
    std::vector<std::string> names;
    for (auto* e : out) names.push_back(e->name);
    EXPECT_EQ(names, c.expected) << c.clip->Name() << " " << c.from << ".." << c.to;
  }
}

TEST(AnimationClip, AMalformedClipNamesTheFileThePlaceAndTheFault) {
  struct Case {
    const char* json;
    // A fragment that the error text must contain. Keys and events are counted from 1 in these
    // messages.
    const char* message;
  };
  const Case cases[] = {
      {R"({"loop": true})", "Bad.json: missing field 'length'"},
      {R"({"length": 0})", "Bad.json: 'length' must be between"},
      {R"({"length": 1, "lenght": 2})", "Bad.json: unknown field 'lenght'"},
      {R"({"length": 1, "bones": {"Chset": [[0, 0, 0, 0]]}})", "Bad.json bone 'Chset': no such bone"},
      {R"({"length": 1, "bones": {"Chest": []}})", "Bad.json bone 'Chest': keys must be a non-empty array"},
      {R"({"length": 1, "bones": {"Chest": [[0, 0, 0]]}})", "Bad.json bone 'Chest' key 1: must be [time, x, y, z]"},
      {R"({"length": 1, "bones": {"Chest": [[0, 0, 0, 0], [0.5, 1, "a", 0]]}})",
       "Bad.json bone 'Chest' key 2: the y angle must be a number"},
      {R"({"length": 1, "bones": {"Chest": [[0.5, 0, 0, 0], [0.5, 1, 0, 0]]}})",
       "Bad.json bone 'Chest' key 2: time 0.5 is not after the previous key's 0.5"},
      {R"({"length": 1, "bones": {"Head": [[1.5, 0, 0, 0]]}})",
       "Bad.json bone 'Head' key 1: time 1.5 is outside the clip's 0..1 s"},
      {R"({"length": 1, "height": [[0, 9]]})", "Bad.json height key 1: height 9 m is beyond 2 m"},
      {R"({"length": 1, "events": [{"time": 2, "name": "Attack"}]})", "Bad.json event 1: 'Attack' at 2 s is outside"},
      {R"({"length": 1, "events": [{"time": 0.5}]})", "Bad.json event 1: missing field 'name'"},
      {R"([1, 2])", "Bad.json: expected an object"},
  };
  for (const auto& c : cases) {
    try {
      AnimationClip::FromJson(nlohmann::json::parse(c.json), "Bad", "Bad.json");
      // Reached when the loader throws nothing. It records a failure without stopping, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted " << c.json;
    } catch (const AnimationLoadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(AnimationClip, ASyntaxErrorNamesTheLineAndColumn) {
  try {
    // The unfinished literal stands on the third line of the text, the line that the message has
    // to name.
    AnimJson("Walk.json").Parse("{\n  \"length\": 1,\n  \"loop\": tru\n}");
    ADD_FAILURE() << "accepted broken JSON";
  } catch (const AnimationLoadError& e) {
    EXPECT_NE(std::string(e.what()).find("Walk.json: not valid JSON at line 3"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace rb::test
