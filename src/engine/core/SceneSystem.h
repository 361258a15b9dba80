// SceneSystem: a per-scene engine service (physics world, animation, UI events) with frame-phase hooks.
//
// Every system type declares `static constexpr int kPhaseOrder`: within each phase the scene runs its
// systems by that number, lowest first, whatever order they were created in. Physics interpolates its
// bodies before the animation poses the skeletons that read them, and the UI dispatches pointer events
// before anything else of the frame; the engine's systems use the steps below, leaving room between them.
#pragma once

#include <concepts>

namespace rb {

namespace SystemOrder {
inline constexpr int kUiEvents = 100;   // EventSystem: pointer dispatch, layout
inline constexpr int kPhysics = 200;    // PhysicsWorld: the step, then interpolated poses
inline constexpr int kAnimation = 300;  // AnimationSystem: animators read the interpolated bodies
inline constexpr int kDecals = 400;     // DecalSystem: fades after the frame
}  // namespace SystemOrder

class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void BeginFrame() {}                    // after input is read: UI pointer dispatch
  virtual void PhysicsStep(double /*dt*/) {}      // after the behaviours' OnPhysicsStep
  virtual void AnimationUpdate(double /*dt*/) {}  // after sequences resume
  virtual void AfterFrame() {}                    // after the behaviours' OnAfterFrame, before rendering
  virtual void EndFrame() {}                      // after delayed destroys
};

// A system type says where it runs in each phase.
template <typename T>
concept OrderedSceneSystem = std::derived_from<T, SceneSystem> && requires {
  { T::kPhaseOrder } -> std::convertible_to<int>;
};

}  // namespace rb
