#include "engine/app/FrameLoop.h"

#include <algorithm>
#include <chrono>
#include <memory>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace rb {

namespace {

struct LoopState {
  std::function<bool(double)> frame;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();

  bool Step() {
    auto now = std::chrono::steady_clock::now();
    double dt = std::min(kLongestFrame, std::chrono::duration<double>(now - last).count());
    last = now;
    return frame(dt);
  }
};

}  // namespace

#ifdef __EMSCRIPTEN__

namespace {
bool running = false;
}  // namespace

bool FrameLoopRunning() { return running; }

bool RunFrameLoop(std::function<bool(double realDelta)> frame) {
  // Lives as long as the page: the browser calls back into it on every animation frame. The loop
  // does not simulate an endless call (which throws through the callers): their stack frames would
  // not survive it.
  auto* state = new LoopState{std::move(frame)};
  running = true;
  emscripten_set_main_loop_arg(
      [](void* arg) {
        auto* loop = static_cast<LoopState*>(arg);
        if (!loop->Step()) {
          emscripten_cancel_main_loop();
          running = false;
          delete loop;
          EM_ASM({
            if (Module.onGameExit) Module.onGameExit(0);
          });
          return;
        }
        // The page counts frames: its loading screen goes at the first, and they make its frame rate.
        EM_ASM({
          if (Module.onFrame) Module.onFrame();
        });
      },
      state, 0, 0);
  return false;
}

#else

bool FrameLoopRunning() { return false; }

bool RunFrameLoop(std::function<bool(double realDelta)> frame) {
  LoopState state{std::move(frame)};
  while (state.Step()) {
  }
  return true;
}

#endif

}  // namespace rb
