// EngineModule: an engine-wide subsystem (input, audio device, renderer) with frame-phase hooks.
#pragma once

namespace rb {

class Engine;

class EngineModule {
 public:
  virtual ~EngineModule() = default;
  virtual void BeginFrame(Engine&) {}  // first thing in a frame: read input
  virtual void Render(Engine&) {}      // after OnAfterFrame
  virtual void EndFrame(Engine&) {}    // after destroys and the scene load
};

}  // namespace rb
