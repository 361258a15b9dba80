#include "controls/RagdollThirdPersonCamera.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "controls/DescribeRef.h"
#include "controls/EulerAngles.h"
#include "controls/TouchField.h"
#include "engine/app/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/Slider.h"
#include "fighters/RagdollRigidbodyController.h"
#include "match/SavedKeys.h"
#include "platform/DeviceInfo.h"
#include "platform/PrefsStore.h"

namespace rb {

RagdollThirdPersonCamera::RagdollThirdPersonCamera() : sensivityPrefKey(keys::kCameraSensivity.name) {}

void RagdollThirdPersonCamera::OnFirstFrame() {
  if (const DeviceInfo* device = GetEngine().Service<DeviceInfo>()) isMobile = device->IsMobile();
  if (Input* input = GetEngine().Service<Input>()) {
    // A desktop captures the cursor for mouse look; a touch device leaves it free.
    input->SetCursorLock(isMobile ? CursorLockMode::None : CursorLockMode::Locked);
  }

  if (!target) {
    if (RagdollRigidbodyController* fighter = GetScene().FindFirst<RagdollRigidbodyController>())
      target = &fighter->Object();
  }

  // The engine's yaw grows toward our left; the heading grows toward our right.
  const glm::vec3 euler = EulerAnglesOf(GetTransform().Rotation());
  x = WrapDegrees360(-euler.y);
  y = euler.x;
  currentDistance = distance;

  PrefsStore* prefs = GetEngine().Service<PrefsStore>();
  if (prefs && prefs->HasKey(sensivityPrefKey)) sensivity = prefs->GetFloat(sensivityPrefKey, sensivity);

  if (Slider* slider = sensivitySlider.Get()) {
    slider->SetMinValue(kSliderMin);
    slider->SetMaxValue(kSliderMax);
    slider->SetValue(sensivity);
    // Subscribed only now, so setting it up writes nothing to the store.
    slider->OnValueChanged().AddListener(*this, [this](float value) { OnSensivitySliderChanged(value); });
  }
}

void RagdollThirdPersonCamera::OnSensivitySliderChanged(float value) {
  sensivity = value;
  if (PrefsStore* prefs = GetEngine().Service<PrefsStore>()) {
    prefs->SetFloat(sensivityPrefKey, value, true);
    prefs->Save();
  }
}

void RagdollThirdPersonCamera::OnAfterFrame() {
  const SceneObject* followed = target.Get();
  if (!followed) return;

  if (isMobile) {
    if (const TouchField* field = touchField.Get()) {
      const glm::vec2 d = field->GetSwipeDirection() * sensivity;
      x += d.x;
      y -= d.y;
    }
  } else {
    // Axes, not game time: the mouse still turns the camera while the game is paused.
    Input* input = GetEngine().Service<Input>();
    const float mouseX = input ? input->GetAxis("Mouse X") : 0.0f;
    const float mouseY = input ? input->GetAxis("Mouse Y") : 0.0f;
    const float wheel = input ? input->GetAxis("Mouse ScrollWheel") : 0.0f;
    x += mouseX * sensivity;
    y -= mouseY * sensivity;
    distance = std::clamp(distance - wheel * zoomSpeed, minDistance, maxDistance);
    currentDistance = distance;
  }
  y = std::clamp(y, yMinLimit, yMaxLimit);

  const glm::quat rotation = EulerDegrees(y, -x, 0.0f);
  const glm::vec3 focus =
      followed->GetTransform().Position() + glm::vec3(0.0f, 1.0f, 0.0f) * std::max(height, kMinFocusHeight);
  const glm::vec3 position = focus - rotation * glm::vec3(0.0f, 0.0f, 1.0f) * currentDistance;

  Transform& t = GetTransform();
  t.SetPositionAndRotation(position, rotation);
  // Looking at the focus gives the same view; with no distance there is nothing to look along.
  const glm::vec3 toFocus = focus - position;
  if (glm::dot(toFocus, toFocus) > 1e-10f) t.SetRotation(LookRotation(toFocus, glm::vec3(0.0f, 1.0f, 0.0f)));
}

void RagdollThirdPersonCamera::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["target"] = controls::DescribeRef(target);
  out["distance"] = distance;
  out["height"] = height;
  out["sensivity"] = sensivity;
  out["minDistance"] = minDistance;
  out["maxDistance"] = maxDistance;
  out["yMinLimit"] = yMinLimit;
  out["yMaxLimit"] = yMaxLimit;
  out["zoomSpeed"] = zoomSpeed;
  out["x"] = x;
  out["y"] = y;
  out["currentDistance"] = currentDistance;
  out["isMobile"] = isMobile;
  out["touchField"] = controls::DescribeRef(touchField);
  out["sensivitySlider"] = controls::DescribeRef(sensivitySlider);
  out["sensivityPrefKey"] = sensivityPrefKey;
}

}  // namespace rb
