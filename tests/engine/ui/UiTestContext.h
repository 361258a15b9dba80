// A small UI world for tests: an engine with an Input module, one scene built by the test, and a few
// helpers to press, drag and release pointers the way the frame does.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiBuild.h"
#include "support/TestEngine.h"

namespace rb::test {

// Writes every pointer event it receives as "name:kind" (plus "#id" for pointers other than -1).
class PointerRecorder : public Behaviour, public PointerHandler {
  RB_BEHAVIOUR(PointerRecorder)
 public:
  PointerRecorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  void OnPointerDown(const PointerEvent& e) override { Add("down", e); }
  void OnDrag(const PointerEvent& e) override {
    Add("drag", e);
    lastDrag = e;
  }
  void OnPointerUp(const PointerEvent& e) override { Add("up", e); }
  void OnPointerClick(const PointerEvent& e) override { Add("click", e); }
  void Add(const char* kind, const PointerEvent& e) {
    log.push_back(name + ":" + kind + (e.pointerId == -1 ? std::string() : "#" + std::to_string(e.pointerId)));
  }
  std::vector<std::string>& log;
  std::string name;
  PointerEvent lastDrag;
};

struct UiTest : ::testing::Test {
  Engine engine{QuietConfig()};
  std::shared_ptr<Input> input = std::make_shared<Input>();
  ScriptedInput script{*input};
  std::vector<std::string> log;
  std::function<void(Scene&)> builder;

  void SetUp() override {
    engine.AddModule(input);
    engine.Scenes().Register("UI", [this](Scene& s) { builder(s); });
  }
  Scene& Load(std::function<void(Scene&)> build) {
    builder = std::move(build);
    engine.Scenes().LoadNow("UI");
    return *engine.CurrentScene();
  }
  Scene& CurrentScene() { return *engine.CurrentScene(); }
  EventSystem& Events() { return CurrentScene().System<EventSystem>(); }
  SceneObject& Get(const std::string& name) {
    SceneObject* o = CurrentScene().FindAny(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  glm::vec2 CenterOf(const std::string& name) { return Get(name).GetComponent<LayoutRect>()->ScreenCenter(); }
  void Frame(int n = 1) { engine.RunFrames(n); }

  // An image with a recorder: a pressable element.
  Image& Pressable(SceneObject& parent, const std::string& name, const RectSpec& rect) {
    Image& img = CreateImage(parent, name, rect);
    img.Object().AddComponent<PointerRecorder>(log, name);
    return img;
  }
  // Presses and releases a pointer at once through the EventSystem.
  void Tap(glm::vec2 at, int pointerId = -1) {
    Events().PointerDown(pointerId, at);
    Events().PointerUp(pointerId, at);
  }
};

}  // namespace rb::test
