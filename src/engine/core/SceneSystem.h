// SceneSystem: a per-scene engine service (physics world, animation, UI events) with frame-phase hooks.
#pragma once

namespace rb {

class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void BeginFrame() {}                 // after input is read: UI pointer dispatch
  virtual void PhysicsStep(double /*dt*/) {}   // after the behaviours' OnPhysicsStep
  virtual void AnimationUpdate(double /*dt*/) {}  // after sequences resume
  virtual void AfterFrame() {}                 // after the behaviours' OnAfterFrame, before rendering
  virtual void EndFrame() {}                   // after delayed destroys
};

}  // namespace rb
