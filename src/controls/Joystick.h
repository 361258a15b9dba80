// Joystick: the on-screen analogue stick of the touch controls. It sits on the stick's touch area (its
// element's rectangle, sized by the scene) and turns a finger on it into a value of length at most 1,
// x to the right and y up (forward for the fighter). The base image is the frame of reference; the
// knob is a child of the base, anchored at its centre, and the base's pivot is its centre.
//
// Floating (the default) puts the base under the finger at each press and back at its rest position
// after release; fixed leaves it where the scene put it. Fading (the default) keeps the stick invisible
// until touched and fades it out after release; otherwise it stays opaque.
//
// The class is meant to be derived from: creation, the fade step, the alpha change and the three
// pointer handlers are virtual, and the handlers call each other through those entry points.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"
#include "engine/ui/LayoutChangeHandler.h"
#include "engine/ui/PointerHandler.h"

namespace rb {

class Image;
class LayoutRect;

class Joystick : public Behaviour, public PointerHandler, public LayoutChangeHandler {
  RB_BEHAVIOUR(Joystick)
 public:
  // Raised with the new value on every drag and press, and with (0, 0) on release.
  using DragEvent = Signal<glm::vec2>;

  // --- Fields (tags: see Behaviour.h) ---
 private:
  DragEvent onJoystickDragged;  // subscribe through OnJoystickDragged()

 public:
  Ref<Image> joystick;             // scene; the base, whose rectangle is the frame of reference
  Ref<Image> handle;               // scene; the knob, a child of the base
  float timeToFadeIn = 0.5f;       // scene; smoothing time of the fade-out after release, seconds
  bool fixedJoystick = false;      // scene; true: the base stays put
  bool fadingJoystick = true;      // scene; true: hidden until touched, fades out after release
  glm::vec2 InputV{0.0f};          // run time; the current value, length at most 1
  glm::vec4 mainColor{1.0f};       // run time; both images' colour, its alpha the visibility
  glm::vec2 StartJostick{0.0f};    // run time; the base's rest position (its local position)
  float currentColorAlpha = 0.0f;  // run time; velocity state of the fade smoothing
  Ref<LayoutRect> background;      // creation: the base's rectangle
  bool doFade = false;             // run time; from release to the next press: fade and re-centre

  DragEvent& OnJoystickDragged() { return onJoystickDragged; }

  glm::vec2 GetJoystickValue() const { return InputV; }
  void SetFixedJoystickState(bool value) { fixedJoystick = value; }
  // Also shows (false) or hides (true) the stick at once, held or not.
  void SetFadingJoystickState(bool value);

  void OnCreate() override;
  void OnFrame() override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnPointerDown(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e) override;
  // A resized or re-oriented screen moves the rest position to where the base is now.
  void OnLayoutChanged(LayoutRect& rect) override;
  void Describe(nlohmann::json& out) const override;

 protected:
  // The per-frame fade and re-centre after release.
  virtual void FadingJoystick();
  // The base gets mainColor's rgb with this alpha, the knob gets mainColor.
  virtual void ChangeJoystickAlpha(float alpha);

 private:
  void CaptureRestPosition();
};

}  // namespace rb
