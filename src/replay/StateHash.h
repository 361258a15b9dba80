// StateHash: one number for the state of a match, cheap enough to take every second: the generator,
// the clocks and every physics body's pose and motion, in scene order. Two runs that agree on it have
// the same fighters in the same places doing the same things.
#pragma once

#include <cstdint>

namespace rb {

class Engine;
class Scene;

std::uint64_t HashMatchState(Engine& engine, const Scene& scene);

}  // namespace rb
