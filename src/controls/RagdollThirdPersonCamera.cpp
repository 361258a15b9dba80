#include "controls/RagdollThirdPersonCamera.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "controls/DescribeVec.h"
#include "controls/EulerAngles.h"
#include "controls/TouchField.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RaycastHit.h"
#include "engine/render/Colour.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Slider.h"
#include "fighters/AiHP.h"
#include "fighters/RagdollRigidbodyController.h"
#include "match/SavedKeys.h"
#include "platform/CameraShake.h"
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
  viewDistance = currentDistance;
  viewPitch = std::clamp(y, yMinLimit, yMaxLimit);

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

  // A pause freezes game time; whatever the pointer did over the menu is undone when it runs again,
  // and the frame that relocks the cursor brings a jump of the mouse that is not a look.
  const Time& time = GetEngine().GetTime();
  const bool nowFrozen = time.EffectiveScale() == 0.0f;
  bool resumed = false;
  if (nowFrozen && !frozen) frozenOrbit = Orbit{x, y, distance, currentDistance};
  if (!nowFrozen && frozen) {
    x = frozenOrbit.x;
    y = frozenOrbit.y;
    distance = frozenOrbit.distance;
    currentDistance = frozenOrbit.currentDistance;
    resumed = true;
  }
  frozen = nowFrozen;

  Input* keys = GetEngine().Service<Input>();
  if (!nowFrozen && keys && keys->GetActionDown(InputAction::LockOn)) ToggleLockOn();

  if (resumed) {
    // Placed from the restored orbit only.
  } else if (isMobile) {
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
  if (!nowFrozen) FollowLock(followed->GetTransform().Position(), static_cast<float>(time.RealDeltaTime()));
  y = std::clamp(y, yMinLimit, yMaxLimit);

  const glm::vec3 focus =
      followed->GetTransform().Position() + glm::vec3(0.0f, 1.0f, 0.0f) * std::max(height, kMinFocusHeight);
  const float realDelta = static_cast<float>(time.RealDeltaTime());
  ChooseViewPitch(focus, realDelta);
  const glm::quat rotation = EulerDegrees(viewPitch, -x, 0.0f);
  const glm::vec3 back = rotation * glm::vec3(0.0f, 0.0f, -1.0f);
  PlaceAlongView(focus, back, realDelta);
  const glm::vec3 position = focus + back * viewDistance;

  Transform& t = GetTransform();
  t.SetPositionAndRotation(position, rotation);
  // Looking at the focus gives the same view; with no distance there is nothing to look along.
  const glm::vec3 toFocus = focus - position;
  if (glm::dot(toFocus, toFocus) > 1e-10f) t.SetRotation(LookRotation(toFocus, glm::vec3(0.0f, 1.0f, 0.0f)));
  // The tremor moves the camera sideways and up only, never back into what it keeps clear of.
  if (const CameraShake* s = shake.Get()) t.SetPosition(t.Position() + t.Rotation() * s->Offset() * glm::vec3(1, 1, 0));
  ShowMarker();
}

namespace {
bool Alive(const SceneObject& enemy) {
  const AiHP* hp = enemy.GetComponent<AiHP>();
  return hp && !hp->DeathHandled() && enemy.ActiveInHierarchy();
}
}  // namespace

void RagdollThirdPersonCamera::ToggleLockOn() {
  if (locked) {
    locked = nullptr;
    return;
  }
  const SceneObject* player = target.Get();
  if (!player) return;
  const glm::vec3 from = player->GetTransform().Position();
  glm::vec3 ahead = GetTransform().Forward();
  ahead.y = 0.0f;
  if (glm::dot(ahead, ahead) < 1e-6f) return;
  ahead = glm::normalize(ahead);
  SceneObject* best = nullptr;
  float bestDistance = kLockRange;
  for (SceneObject* enemy : GetScene().FindAllWithTag("Ai")) {
    if (enemy == player || !Alive(*enemy)) continue;
    glm::vec3 to = enemy->GetTransform().Position() - from;
    to.y = 0.0f;
    const float d = glm::length(to);
    // In front: within about 70 degrees either side of where the camera looks.
    if (d < bestDistance && (d < 1e-3f || glm::dot(to / d, ahead) > 0.34f)) {
      best = enemy;
      bestDistance = d;
    }
  }
  locked = best;
}

void RagdollThirdPersonCamera::FollowLock(const glm::vec3& player, float realDelta) {
  SceneObject* enemy = locked.Get();
  if (!enemy) return;
  glm::vec3 to = enemy->GetTransform().Position() - player;
  to.y = 0.0f;
  if (!Alive(*enemy) || glm::length(to) > kLockKeepRange) {
    locked = nullptr;
    return;
  }
  if (glm::dot(to, to) < 0.04f) return;
  // The heading that looks from behind the player at the enemy (the heading grows to the right, the
  // view of heading h looks along (-sin h, 0, cos h)).
  const float want = glm::degrees(std::atan2(-to.x, to.z));
  float turn = std::fmod(want - x, 360.0f);
  if (turn > 180.0f) turn -= 360.0f;
  if (turn < -180.0f) turn += 360.0f;
  x += turn * (1.0f - std::exp(-kLockTurnRate * std::max(realDelta, 0.0f)));
}

void RagdollThirdPersonCamera::ShowMarker() {
  SceneObject* enemy = locked.Get();
  SceneObject* marker = lockMarker.Get();
  if (!enemy) {
    if (marker) marker->SetActive(false);
    return;
  }
  if (!marker) {
    // A small red arrowhead over the locked enemy's head, pointing down at it.
    marker = &GetScene().CreateObject("LockOnMarker");
    Mesh cone = Mesh::Cone(0.16f, 0.32f, 10);
    cone.ApplyTransform(glm::mat4_cast(glm::angleAxis(3.14159265f, glm::vec3(1.0f, 0.0f, 0.0f))));
    MeshRenderer& mr = AddMesh(*marker, std::move(cone), Material{Rgb(0xFF3030)});
    mr.EditMaterial().emissive = glm::vec3(0.8f, 0.1f, 0.1f);
    lockMarker = marker;
  }
  marker->SetActive(true);
  marker->GetTransform().SetPosition(enemy->GetTransform().Position() + glm::vec3(0.0f, 2.35f, 0.0f));
}

float RagdollThirdPersonCamera::Clearance(const glm::vec3& focus, const glm::vec3& back) {
  RaycastHit hit;
  if (currentDistance > 0.0f && Physics::SphereCast(GetScene(), focus, kCollisionRadius, back, currentDistance, hit,
                                                    Layers::Bit(Layers::kGround)))
    return std::clamp(hit.distance, 0.0f, currentDistance);
  return currentDistance;
}

void RagdollThirdPersonCamera::ChooseViewPitch(const glm::vec3& focus, float realDelta) {
  auto backAt = [this](float pitch) { return EulerDegrees(pitch, -x, 0.0f) * glm::vec3(0.0f, 0.0f, -1.0f); };
  // Backed against a wall the camera would sit in the fighter's head and see nothing of it: it rises
  // over the shoulders instead, looking down, as far as it must.
  const float enough = std::min(currentDistance, kRaiseBelow);
  float want = y;
  clearAtOrbit = Clearance(focus, backAt(y));
  if (clearAtOrbit < enough - 0.01f) {
    float best = -1.0f;
    for (float p = y + kRaiseStep; p <= kRaiseMaxPitch + 0.01f; p += kRaiseStep) {
      const float c = Clearance(focus, backAt(p));
      if (c > best + 0.05f) {
        best = c;
        want = p;
      }
      if (c >= enough) break;
    }
  }
  // The rise is kept apart from the orbit's pitch, which the mouse turns at once as ever.
  const float wantRise = want - y;
  const float dt = std::max(realDelta, 0.0f);
  const float k = 1.0f - std::exp(-dt / (wantRise > rise ? kRaiseSeconds : kEaseOutSeconds));
  rise = std::max(0.0f, rise + (wantRise - rise) * k);
  if (wantRise == 0.0f && rise < 0.05f) rise = 0.0f;  // back on the orbit exactly
  viewPitch = std::min(y + rise, kRaiseMaxPitch > y ? kRaiseMaxPitch : y);
}

void RagdollThirdPersonCamera::PlaceAlongView(const glm::vec3& focus, const glm::vec3& back, float realDelta) {
  // One sweep a frame when the view is on the orbit's own pitch: the pitch choice made it already.
  const float clear = viewPitch == y ? clearAtOrbit : Clearance(focus, back);
  if (clear < viewDistance || clear < currentDistance) {
    // In at once: a frame inside a wall is a grey screen.
    if (clear < viewDistance) viewDistance = clear;
    pulledIn = true;
  }
  if (!pulledIn) {
    viewDistance = currentDistance;  // unobstructed: exactly the orbit, zoom included
    return;
  }
  // Out slowly, so a pillar passing behind does not make the view pump.
  const float k = 1.0f - std::exp(-std::max(realDelta, 0.0f) / kEaseOutSeconds);
  if (clear > viewDistance) viewDistance += (clear - viewDistance) * k;
  if (clear >= currentDistance && currentDistance - viewDistance < 0.01f) {
    viewDistance = currentDistance;
    pulledIn = false;
  }
}

void RagdollThirdPersonCamera::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["target"] = DescribeRef(target);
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
  out["viewDistance"] = viewDistance;
  out["locked"] = DescribeRef(locked);
  out["isMobile"] = isMobile;
  out["touchField"] = DescribeRef(touchField);
  out["sensivitySlider"] = DescribeRef(sensivitySlider);
  out["sensivityPrefKey"] = sensivityPrefKey;
}

}  // namespace rb
