// RagdollThirdPersonCamera: the orbit camera of a level. It sits on the main camera and follows the
// player's fighter rigidly (no smoothing, no lag), placed anew after every frame's updates so it sees
// where the fighter got to this frame. Scenery never gets between it and the fighter: a sphere swept
// from the focus toward the wanted spot pulls it in at once and lets it ease back out slowly; the orbit
// itself (heading, pitch, zoom) is untouched by that. The mouse turns it and the wheel zooms on a
// desktop; swipes over the look area (TouchField) turn it on a touch device. The sensitivity slider's
// value is kept in the preference store.
//
// Angles are in degrees. `x` is the heading, growing clockwise seen from above, so that moving the
// mouse or the finger to the right turns the view to the right; `y` is the pitch, positive looking
// down. The engine's own yaw grows the other way round (+Z turns toward +X, our left), so the
// rotation built from them is EulerDegrees(y, -x, 0).
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class SceneObject;
class CameraShake;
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

  // Scenery avoidance, on top of the orbit.
  static constexpr float kCollisionRadius = 0.2f;  // wider than the near plane, narrower than a fighter
  static constexpr float kEaseOutSeconds = 0.35f;  // time constant of easing back out after a wall
  float viewDistance = 0.0f;  // where the camera really is along its line: currentDistance unless scenery is in the way
  bool pulledIn = false;      // eased back out since scenery last shortened the view
  static constexpr float kRaiseBelow = 2.0f;      // a view shorter than this rises over the fighter
  static constexpr float kRaiseStep = 10.0f;      // degrees between the pitches tried
  static constexpr float kRaiseMaxPitch = 88.0f;  // at most all but straight down
  static constexpr float kRaiseSeconds = 0.08f;   // time constant of rising
  float rise = 0.0f;                              // degrees the view rose over the fighter, away from a wall behind it
  float clearAtOrbit = 0.0f;                      // this frame's free distance along the orbit's own pitch
  float viewPitch = 0.0f;                         // the pitch the camera really looks down at: y plus the rise

  // The orbit as it was when the game froze (pause), put back when it runs again.
  struct Orbit {
    float x, y, distance, currentDistance;
  };
  Orbit frozenOrbit{};
  bool frozen = false;

  // Lock-on: off by default; while on, the heading turns so the player and the locked enemy both stay
  // in frame. Q, the pad's right shoulder or the touch button toggles it.
  static constexpr float kLockRange = 15.0f;      // the farthest enemy it picks
  static constexpr float kLockKeepRange = 22.0f;  // a locked enemy farther than this is let go
  static constexpr float kLockTurnRate = 6.0f;    // per second, the share of the turn still to go
  Ref<SceneObject> locked;
  Ref<SceneObject> lockMarker;

 public:
  bool isMobile = false;        // first frame: from DeviceInfo (a scene value is overwritten)
  Ref<TouchField> touchField;   // scene; the look area, required on touch devices
  Ref<Slider> sensivitySlider;  // scene, optional
  Ref<CameraShake> shake;       // scene, optional: the blows' tremor, added after the placement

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
  float ViewDistance() const { return viewDistance; }

  // Locks on to the nearest living enemy in front of the camera, or lets go when already locked.
  void ToggleLockOn();
  SceneObject* LockedTarget() const { return locked.Get(); }

  void OnFirstFrame() override;
  void OnAfterFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  // Sets viewDistance along `back` (unit) from the focus: short of any scenery, eased back out after.
  void PlaceAlongView(const glm::vec3& focus, const glm::vec3& back, float realDelta);
  float Clearance(const glm::vec3& focus, const glm::vec3& back);  // free distance along `back`
  void ChooseViewPitch(const glm::vec3& focus, float realDelta);
  void FollowLock(const glm::vec3& player, float realDelta);
  void ShowMarker();
};

}  // namespace rb
