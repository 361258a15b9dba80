/*
 * Turns a finger on the stick's area into a vector of length at most 1, and moves and fades the
 * two images to match. A press places the base and then runs the drag step, which stores the
 * value, moves the knob and notifies listeners. Release zeroes the value and sets doFade, which
 * the per-frame step reads to fade the stick and put the base back. Both depend on background and
 * the rest position captured at creation and refreshed on layout changes.
 */
#include "controls/Joystick.h"

#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "controls/DescribeVec.h"
#include "controls/SmoothDamp.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutRect.h"

namespace rb {

namespace {
// Below this alpha a fading stick counts as gone and is put back at its rest position.
constexpr float kHiddenAlpha = 0.01f;
constexpr float kMinDirectionLength = 1e-5f;

glm::vec2 ClampToUnitLength(glm::vec2 v) {
  const float length = glm::length(v);
  if (length <= 1.0f) return v;
  // A NaN length fails both comparisons and so comes out as zero.
  return length > kMinDirectionLength ? v / length : glm::vec2(0.0f);
}
}  // namespace

void Joystick::SetFadingJoystickState(bool value) {
  fadingJoystick = value;
  ChangeJoystickAlpha(value ? 0.0f : 1.0f);
}

void Joystick::OnCreate() {
  // Only the knob is painted here; the base keeps its own colour until the first
  // ChangeJoystickAlpha call.
  mainColor = glm::vec4(1.0f);
  if (Image* knob = handle.Get()) knob->SetColor(glm::vec4(1.0f));
  if (Image* base = joystick.Get()) {
    background = base->Rect();
  }
  if (!joystick) GetLog().Warningf("[Joystick] {}: не задано изображение основы (joystick)", Object().Path());
  if (!handle) GetLog().Warningf("[Joystick] {}: не задано изображение ручки (handle)", Object().Path());
  if (fadingJoystick) ChangeJoystickAlpha(0.0f);
  // The base may not have been laid out yet: place it now so the rest position is the scene's.
  if (LayoutRect* rect = background.Get()) rect->Apply();
  CaptureRestPosition();
}

void Joystick::CaptureRestPosition() {
  LayoutRect* rect = background.Get();
  if (!rect) return;  // keep the previous rest position
  const glm::vec3 local = rect->GetTransform().LocalPosition();
  StartJostick = {local.x, local.y};
}

void Joystick::OnLayoutChanged(LayoutRect&) { CaptureRestPosition(); }

void Joystick::OnPointerDown(const PointerEvent& e) {
  // Stops a fade still running, which would otherwise pull the base back to rest under the finger.
  doFade = false;
  if (!fixedJoystick) {
    // The overlay's world space is screen pixels, so this centres the base under the finger.
    if (LayoutRect* rect = background.Get()) rect->GetTransform().SetPosition(glm::vec3(e.position, 0.0f));
  }
  // Runs after the move, so a floating stick measures from its new centre and starts near zero,
  // while a fixed one takes the finger's offset at once.
  OnDrag(e);
  ChangeJoystickAlpha(1.0f);
}

void Joystick::OnDrag(const PointerEvent& e) {
  LayoutRect* rect = background.Get();
  if (!rect) return;
  glm::vec2 local;
  if (!rect->ScreenPointToLocal(e.position, local)) return;
  const glm::vec2 size = rect->SizeDelta();
  // A base without a size gives no direction; drop the event rather than hand out NaNs.
  if (!(size.x > 0.0f) || !(size.y > 0.0f)) return;
  // On a base 200 wide, a finger 150 right of centre gives 1.5, cut to 1; the knob then stops 100
  // from the centre, at the rim.
  const glm::vec2 v = ClampToUnitLength(glm::vec2(2.0f * local.x / size.x, 2.0f * local.y / size.y));
  InputV = v;
  if (Image* knob = handle.Get()) {
    if (LayoutRect* knobRect = knob->Rect()) knobRect->SetAnchoredPosition(v * size * 0.5f);
  }
  if (onJoystickDragged.ListenerCount() > 0) onJoystickDragged.Raise(v);
}

void Joystick::OnPointerUp(const PointerEvent&) {
  doFade = true;
  if (Image* knob = handle.Get()) {
    if (LayoutRect* knobRect = knob->Rect()) knobRect->SetAnchoredPosition(glm::vec2(0.0f));
  }
  // Cleared before the raise, so a listener that reads GetJoystickValue also sees zero.
  InputV = glm::vec2(0.0f);
  if (onJoystickDragged.ListenerCount() > 0) onJoystickDragged.Raise(glm::vec2(0.0f));
}

void Joystick::OnFrame() { FadingJoystick(); }

void Joystick::FadingJoystick() {
  if (!doFade) return;
  Image* base = joystick.Get();
  if (!base) return;
  // A fading stick goes back only once it is hidden, so the jump isn't seen; a non-fading one
  // returns on the first frame after release. doFade stays set, so the position is rewritten each
  // frame until the next press.
  if (base->Color().a <= kHiddenAlpha || !fadingJoystick) {
    if (LayoutRect* rect = background.Get()) rect->GetTransform().SetLocalPosition(glm::vec3(StartJostick, 0.0f));
    return;
  }
  const float alpha =
      SmoothDamp(mainColor.a, 0.0f, currentColorAlpha, timeToFadeIn, static_cast<float>(GetTime().DeltaTime()));
  ChangeJoystickAlpha(alpha);
}

void Joystick::ChangeJoystickAlpha(float alpha) {
  mainColor.a = alpha;
  if (Image* base = joystick.Get()) base->SetColor(glm::vec4(mainColor.r, mainColor.g, mainColor.b, alpha));
  if (Image* knob = handle.Get()) knob->SetColor(mainColor);
}

void Joystick::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["OnJoystickDragged"] = onJoystickDragged.ListenerCount();
  out["joystick"] = DescribeRef(joystick);
  out["handle"] = DescribeRef(handle);
  out["timeToFadeIn"] = timeToFadeIn;
  out["fixedJoystick"] = fixedJoystick;
  out["fadingJoystick"] = fadingJoystick;
  out["InputV"] = controls::Vec(InputV);
  out["mainColor"] = controls::Vec(mainColor);
  out["StartJostick"] = controls::Vec(StartJostick);
  out["currentColorAlpha"] = currentColorAlpha;
  out["background"] = DescribeRef(background);
  out["doFade"] = doFade;
}

}  // namespace rb
