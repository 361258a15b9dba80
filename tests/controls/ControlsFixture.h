// A small world for the touch controls and the camera: an engine with an Input module, a device flag
// and an in-memory preference store, one scene built by the test, and a screen-covering canvas at
// scale 1 (1920x1080), so canvas units are screen pixels.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/UiBuild.h"
#include "platform/DeviceInfo.h"
#include "platform/PrefsStore.h"
#include "support/GamePlatform.h"

namespace rb::test {

// A rectangle of `size` whose pivot sits at its centre, `position` from the parent's bottom-left.
inline RectSpec CentredAt(glm::vec2 position, glm::vec2 size) {
  return RectSpec{{0.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 0.5f}, position, size};
}

struct ControlsTest : ::testing::Test, GamePlatform {
  ScriptedInput script{*input};
  std::function<void(Scene&, SceneObject& canvas)> builder;

  void SetUp() override {
    device = std::make_shared<DeviceInfo>(true);  // the touch controls are a phone's
    Provide(kInput | kDevice | kPrefs);
    engine.Scenes().Register("Controls", [this](Scene& s) { builder(s, CreateCanvas(s, "Canvas")); });
  }
  Scene& Load(std::function<void(Scene&, SceneObject& canvas)> build) {
    builder = std::move(build);
    EXPECT_TRUE(engine.Scenes().LoadNow("Controls"));
    return *engine.CurrentScene();
  }
  Scene& S() { return *engine.CurrentScene(); }
  EventSystem& Events() { return S().System<EventSystem>(); }
  SceneObject& Get(const std::string& name) {
    SceneObject* o = S().FindAny(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  void Frame(int n = 1) { engine.RunFrames(n); }
};

}  // namespace rb::test
