// An engine with one scene built by the test, run at a fixed 60 frames a second.
#pragma once

#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "support/TestEngine.h"

namespace rb::test {

struct SceneFixture {
  Engine engine{QuietConfig()};

  Scene& Load(std::function<void(Scene&)> build) {
    engine.Scenes().Register("Test", std::move(build));
    engine.Scenes().LoadNow("Test");
    return *engine.CurrentScene();
  }
};

}  // namespace rb::test
