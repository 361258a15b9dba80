// RagdollThirdPersonCamera: the orbit camera of a level. It sits on the main camera and follows the
// player's fighter rigidly (no smoothing, no lag, no wall avoidance), placed anew after every frame's
// updates so it sees where the fighter got to this frame. The mouse turns it and the wheel zooms on a
// desktop; swipes over the look area (TouchField) turn it on a touch device. The sensitivity slider's
// value is kept in the preference store.
//
// Angles are in degrees. `x` is the heading, growing clockwise seen from above, so that moving the
// mouse or the finger to the right turns the view to the right; `y` is the pitch, positive looking
// down. The engine's own yaw grows the other way round (+Z turns toward +X, our left), so the
// rotation built from them is EulerDegrees(y, -x, 0).
#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class SceneObject;
class Slider;
class TouchField;

class RagdollThirdPersonCamera : public Behaviour {
  RB_BEHAVIOUR(RagdollThirdPersonCamera)
 public:
  // The limits and speeds are the class's own; only the public fields below differ per scene.
  static constexpr float kMinFocusHeight = 1.5f;
  static constexpr float kSliderMin = 0.1f;
  static constexpr float kSliderMax = 10.0f;

  // --- Fields (tags: see Behaviour.h) ---
  Ref<SceneObject> target;  // scene; what it orbits (its transform); found at the first frame when empty
  float distance = 5.0f;    // scene; wanted distance from the focus; the wheel changes it on a desktop
  float height = 2.0f;      // scene; focus height above the target's origin, at least 1.5 in effect
  float sensivity = 2.0f;   // scene; degrees per mouse axis unit or swipe pixel

 private:
  float minDistance = 2.0f;
  float maxDistance = 10.0f;
  float yMinLimit = -20.0f;
  float yMaxLimit = 80.0f;
  float zoomSpeed = 2.0f;        // distance per wheel axis unit
  float x = 0.0f;                // heading; never wrapped
  float y = 0.0f;                // pitch, kept within [yMinLimit, yMaxLimit]
  float currentDistance = 0.0f;  // the distance the camera is placed at

 public:
  bool isMobile = false;        // first frame: from DeviceInfo (a scene value is overwritten)
  Ref<TouchField> touchField;   // scene; the look area, required on touch devices
  Ref<Slider> sensivitySlider;  // scene, optional

 private:
  std::string sensivityPrefKey;  // the preference key of the sensitivity

 public:
  RagdollThirdPersonCamera();

  // The slider's value-changed handler; also bindable from a scene builder.
  void OnSensivitySliderChanged(float value);

  // Read-outs for the HUD, tests and snapshots.
  float Yaw() const { return x; }
  float Pitch() const { return y; }
  float CurrentDistance() const { return currentDistance; }

  void OnFirstFrame() override;
  void OnAfterFrame() override;
  void Describe(nlohmann::json& out) const override;
};

}  // namespace rb
