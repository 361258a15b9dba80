/*
 * Builds one scene with a stick, a look area, a run area and a camera, runs a frame, and compares
 * the JSON each behaviour writes through Describe with a fixed list of keys. Both sides are sorted
 * first, so a key that is added, dropped or renamed fails the test while a change of order does
 * not. A few values are then read back to pin how references, vectors and an unset reference are
 * written.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ControlsFixture.h"
#include "controls/Joystick.h"
#include "controls/RagdollThirdPersonCamera.h"
#include "controls/RunField.h"
#include "controls/TouchField.h"
#include "engine/ui/Outline.h"

namespace rb::test {
namespace {

// Describe receives a null value that turns into an object at its first key; a behaviour that
// writes nothing gives an empty list.
std::vector<std::string> Keys(const Behaviour& b) {
  nlohmann::json j;
  b.Describe(j);
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  std::sort(keys.begin(), keys.end());
  return keys;
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST_F(ControlsTest, SnapshotsShowEveryFieldOfTheControlsAndTheCamera) {
  Load([](Scene& s, SceneObject& canvas) {
    Image& area = CreateImage(canvas, "StickArea", CentredAt({300, 300}, {400, 400}), glm::vec4(0.0f));
    Joystick& stick = area.Object().AddComponent<Joystick>();
    // Counted from the area's lower-left corner, whose centre is at (200, 200): 100 - 200 = -100
    // and 250 - 200 = 50, the StartJostick expected below.
    Image& base = CreateImage(area.Object(), "Base", CentredAt({100, 250}, {200, 200}));  // local (-100, 50)
    stick.joystick = &base;
    stick.handle = &CreateImage(base.Object(), "Handle", RectSpec::At({0.5f, 0.5f}, {0, 0}, {80, 80}));
    Image& look = CreateImage(canvas, "LookArea", CentredAt({1400, 500}, {400, 400}), glm::vec4(0.0f));
    look.Object().AddComponent<TouchField>();
    Image& run = CreateImage(canvas, "RunArea", CentredAt({1400, 100}, {200, 100}));
    run.Object().AddComponent<Outline>();
    run.Object().AddComponent<RunField>();
    s.CreateObject("Camera").AddComponent<RagdollThirdPersonCamera>();
  });
  Frame();
  const std::vector<std::string> joystick{"enabled",      "OnJoystickDragged", "joystick",          "handle",
                                          "timeToFadeIn", "fixedJoystick",     "fadingJoystick",    "InputV",
                                          "mainColor",    "StartJostick",      "currentColorAlpha", "background",
                                          "doFade"};
  EXPECT_EQ(Keys(*Get("StickArea").GetComponent<Joystick>()), Sorted(joystick));
  EXPECT_EQ(Keys(*Get("LookArea").GetComponent<TouchField>()),
            Sorted({"enabled", "touchDist", "pointerOld", "isPressed", "pointerId"}));
  EXPECT_EQ(Keys(*Get("RunArea").GetComponent<RunField>()),
            Sorted({"enabled", "InRunField", "fieldRectTransform", "runFieldOutline"}));
  const std::vector<std::string> camera{"enabled",     "target",      "distance",        "height",          "sensivity",
                                        "minDistance", "maxDistance", "yMinLimit",       "yMaxLimit",       "zoomSpeed",
                                        "x",           "y",           "currentDistance", "viewDistance",    "locked",
                                        "isMobile",    "touchField",  "sensivitySlider", "sensivityPrefKey"};
  EXPECT_EQ(Keys(*Get("Camera").GetComponent<RagdollThirdPersonCamera>()), Sorted(camera));

  nlohmann::json j;
  Get("StickArea").GetComponent<Joystick>()->Describe(j);
  EXPECT_EQ(j["joystick"], "Canvas/StickArea/Base");
  // The test never sets background; the stick is expected to take it from its joystick image.
  EXPECT_EQ(j["background"], "Canvas/StickArea/Base");
  EXPECT_EQ(j["StartJostick"], nlohmann::json::array({-100.0f, 50.0f}));
  EXPECT_EQ(j["mainColor"], nlohmann::json::array({1.0f, 1.0f, 1.0f, 0.0f}));
  j = {};
  Get("RunArea").GetComponent<RunField>()->Describe(j);
  EXPECT_EQ(j["runFieldOutline"], "Canvas/RunArea");
  j = {};
  Get("Camera").GetComponent<RagdollThirdPersonCamera>()->Describe(j);
  // Indexing an absent key would also give null, so it is the key list above that proves target is
  // written.
  EXPECT_TRUE(j["target"].is_null()) << "no target and no fighter";
}

}  // namespace
}  // namespace rb::test
