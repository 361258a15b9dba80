// The engine context that every test context builds on: a quiet engine (nothing on stderr) whose log
// a test reads back. The game's contexts add the platform's services (support/GamePlatform.h).
#pragma once

#include <cstdint>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace rb::test {

inline EngineConfig QuietConfig(std::uint64_t seed = 1) {
  EngineConfig c;
  c.logToStderr = false;
  c.seed = seed;
  return c;
}

// A quiet engine and its captured log.
struct TestEngine {
  Engine engine{QuietConfig()};
  CapturingSink log{engine.GetLog()};
};

}  // namespace rb::test
