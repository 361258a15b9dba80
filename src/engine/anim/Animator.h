// Animator: one fighter's running state machine. It holds a controller's parameter values and each
// layer's playing state, advances them in the scene's animation update (AnimationSystem), raises the
// clips' events to the handlers that behaviours on its object registered, and writes the blended pose
// onto the skeleton's bone objects. Disabled, it neither advances nor raises events, and the pose stays.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/Pose.h"
#include "engine/core/Behaviour.h"

namespace rb {

class SceneObject;

class Animator : public Behaviour {
  RB_BEHAVIOUR(Animator)

 public:
  using EventHandler = std::function<void()>;
  using HandlerId = int;

  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> controller);

  // The numeric id of a parameter name; the same on every run and machine.
  static constexpr std::int32_t Hash(std::string_view name) { return AnimParameterHash(name); }

  // Starts over: default parameter values, every layer in its default state.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* Controller() const { return controller.get(); }

  // Parameters. An unknown name or id, or one of another type, warns once and changes nothing.
  void SetBool(std::string_view name, bool value);
  void SetBool(std::int32_t id, bool value);
  void SetFloat(std::string_view name, float value);
  void SetFloat(std::int32_t id, float value);
  void SetTrigger(std::string_view name);  // stays set until a transition consumes it
  void SetTrigger(std::int32_t id);
  void ResetTrigger(std::string_view name);
  bool GetBool(std::string_view name) const;  // false/0 for unknown names
  float GetFloat(std::string_view name) const;
  bool IsTriggerSet(std::string_view name) const;

  // Cross-fades the layer (or, with -1, the first layer that has the state) into `state` now, over
  // `seconds` of game time, restarting it if it is already playing.
  void CrossFadeInFixedTime(std::string_view state, float seconds, int layer = -1);

  // Handlers for a clip event name, called during the animation update in clip order. A handler
  // registered with an owner is dropped once that behaviour is destroyed.
  HandlerId AddEventHandler(std::string eventName, EventHandler handler, const Behaviour* owner = nullptr);
  void RemoveEventHandler(HandlerId id);

  struct LayerStatus {
    std::string_view layer;
    std::string_view state;       // the state playing (the target while cross-fading)
    std::string_view clip;        // empty for a state without a clip
    double normalizedTime;        // clip time / clip length, counting loops
    std::string_view fadingFrom;  // the state being faded out, if any
    float fade;                   // 0..1 progress of the cross-fade (1 when none)
  };
  int LayerCount() const { return static_cast<int>(layers.size()); }
  LayerStatus Status(int layer) const;
  std::string_view CurrentState(int layer = 0) const;
  std::string StatusLine() const;  // "Base Walk (Walk) 0.42 | UpperBody ..." for the console

  // The last pose written (local rotations, pelvis height offset), for the ragdoll rig.
  const Pose& CurrentPose() const { return pose; }
  // Bone objects are found on the first update (the Skeleton on this object, else by name below it).
  void RebindBones();

  // One animation step: advance, transitions, pose, events. The AnimationSystem calls it each frame.
  void Advance(double dt);
  // All but holds the playback (a tenth of its pace) for the next `seconds` of the time it is
  // advanced by: a hit-stop. A longer hold already running is kept.
  void HoldFor(double seconds) { held = std::max(held, seconds); }
  double Held() const { return held; }

  void OnCreate() override;
  void Describe(nlohmann::json& out) const override;

 private:
  struct Playback {
    int state = -1;
    const AnimationClip* clip = nullptr;  // the chosen clip; null for an empty state
    double time = 0.0;                    // seconds into the clip, unwrapped
    bool fresh = true;                    // not advanced yet: an event at its very start is still due
  };
  struct LayerOutput {
    Pose pose;
    float weight = 0.0f;  // 0: the layer shows nothing
  };
  struct LayerRun {
    Playback current;
    Playback source;  // the state fading out, while `sourceLive`
    bool fading = false;
    bool sourceLive = false;  // else fading from `frozen`: a cross-fade cut into another one
    LayerOutput frozen;
    double fadeElapsed = 0.0;
    double fadeDuration = 0.0;
  };
  struct Handler {
    HandlerId id;
    std::string name;
    EventHandler call;
    bool owned;
    std::weak_ptr<const bool> owner;
  };

  int Param(std::string_view name, ParameterType type, const char* verb);
  int Param(std::int32_t id, ParameterType type, const char* verb);
  int ParamIndex(int index, const std::string& key, ParameterType type, const char* verb);
  void WarnOnce(const std::string& key, const std::string& text);
  const AnimatorController::Layer& LayerDef(std::size_t i) const { return controller->Layers()[i]; }
  Playback Enter(std::size_t layer, int state) const;
  void StartFade(std::size_t layer, int state, double seconds);
  void AdvancePlayback(std::size_t layer, Playback& p, double dt, bool collect);
  bool Evaluate(std::size_t layer, double previousTime, bool previousFresh);
  bool ConditionsHold(const AnimatorController::Transition& t) const;
  void Sample(const Playback& p, LayerOutput& out) const;
  void LayerPose(const LayerRun& run, LayerOutput& out) const;
  void ComposePose();
  void WritePose();
  void Dispatch();

  std::shared_ptr<const AnimatorController> controller;
  std::vector<float> values;   // one per parameter; bools and triggers 0 or 1
  std::vector<bool> consumed;  // triggers used by a transition in this update
  std::vector<LayerRun> layers;
  Pose pose;
  std::vector<const ClipEvent*> pending;     // raised in this update, delivered after the pose is written
  std::vector<const ClipEvent*> delivering;  // the ones being delivered now
  std::vector<Handler> handlers;
  HandlerId nextHandler = 1;
  std::set<std::string> warned;
  bool bound = false;
  std::array<Ref<SceneObject>, kBoneCount> bones;
  glm::vec3 pelvisRest{0.0f};
  float scale = 1.0f;
  double held = 0.0;  // seconds of playback still held
};

}  // namespace rb
