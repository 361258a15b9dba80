// DemoArena: a stand-in level for measuring and eyeballing the renderer: a walled sand arena with
// pillars, crates and braziers, and six capsule-limbed fighters on the shared skeleton, each holding
// a weapon. Built only from the engine's primitives, the way the game's content is.
#pragma once

namespace rb {

class Scene;

void BuildDemoArena(Scene& scene, int fighters = 6);

}  // namespace rb
