/*
 * Fades fighters that stand between the camera and what the player must see, and the player's own
 * body when the camera is pushed in close. After each frame it picks a wanted fade for every
 * fighter in the roster and eases the current one towards it, writing the result to the fighter's
 * mesh renderers. Per-fighter state lives in entries made on first need and dropped once the
 * fighter is gone.
 */
#include "controls/CameraOcclusionFade.h"

#include <algorithm>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>
#include <span>

#include "controls/RagdollThirdPersonCamera.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"

namespace rb {

namespace {

// The nearest distance between segments [p0, p1] and [q0, q1].
float SegmentDistance(glm::vec3 p0, glm::vec3 p1, glm::vec3 q0, glm::vec3 q1) {
  // The nearest points are p0 + d1 * s and q0 + d2 * t, with s and t kept within 0 to 1. A squared
  // length of 1e-8 or less counts as a point, which avoids dividing by zero.
  const glm::vec3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
  const float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  float s = 0.0f, t = 0.0f;
  if (a <= 1e-8f && e <= 1e-8f) return glm::length(r);
  if (a <= 1e-8f) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = glm::dot(d1, r);
    if (e <= 1e-8f) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = glm::dot(d1, d2), denom = a * e - b * b;
      // A denom near zero means parallel segments, where s can start at 0.
      s = denom > 1e-8f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      // When t leaves its range it is pinned to that end and s is worked out again for it; the old
      // s belonged to a point off the segment.
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return glm::length((p0 + d1 * s) - (q0 + d2 * t));
}

}  // namespace

void CameraOcclusionFade::OnFirstFrame() {
  // A camera assigned beforehand wins over the one on this object.
  if (!orbit) orbit = Object().GetComponent<RagdollThirdPersonCamera>();
}

CameraOcclusionFade::Faded& CameraOcclusionFade::Entry(SceneObject& fighter) {
  for (Faded& f : fighters)
    if (f.root.Get() == &fighter) return f;
  Faded f;
  f.root = &fighter;
  for (MeshRenderer* mr : fighter.GetComponentsInChildren<MeshRenderer>(true)) f.meshes.emplace_back(mr);
  // Adding an entry can move the others in memory, so a reference from an earlier call must not be
  // used after this one.
  fighters.push_back(std::move(f));
  return fighters.back();
}

float CameraOcclusionFade::FadeOf(const SceneObject& fighter) const {
  for (const Faded& f : fighters)
    if (f.root.Get() == &fighter) return f.fade;
  return 1.0f;
}

void CameraOcclusionFade::OnAfterFrame() {
  RagdollThirdPersonCamera* camera = orbit.Get();
  SceneObject* player = camera ? camera->target.Get() : nullptr;
  std::erase_if(fighters, [](const Faded& f) { return !f.root; });
  if (!player) return;

  const glm::vec3 eye = GetTransform().Position();
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  // What must stay in view: the player's chest, and the locked enemy's when there is one.
  glm::vec3 lookAt[2] = {player->GetTransform().Position() + up * 1.2f, glm::vec3(0.0f)};
  std::size_t lookCount = 1;
  if (const SceneObject* locked = camera->LockedTarget())
    lookAt[lookCount++] = locked->GetTransform().Position() + up * 1.2f;
  const std::span<const glm::vec3> looks(lookAt, lookCount);

  // The whole way from 1 to kFadedShare takes kFadeSeconds of real time, so game time scaling does
  // not alter it. With a share of 0.25 and 0.5 seconds, a 0.1 second frame moves the fade by 0.15.
  const float step = static_cast<float>(GetTime().RealDeltaTime()) / kFadeSeconds * (1.0f - kFadedShare);
  fadedNow = 0;
  auto ease = [&](Faded& f, float want) {
    f.fade = f.fade < want ? std::min(want, f.fade + step) : std::max(want, f.fade - step);
    for (const Ref<MeshRenderer>& mr : f.meshes)
      if (MeshRenderer* m = mr.Get()) m->SetFade(f.fade);
    if (f.fade < 0.999f) ++fadedNow;
  };

  // The roster is looked up twice a second, not every frame: fighters come and go rarely.
  if (rosterAge <= 0.0f) {
    roster.clear();
    for (const char* tag : {"Player", "Ai"})
      for (SceneObject* fighter : GetScene().ActiveWithTag(tag)) roster.emplace_back(fighter);
    rosterAge = kRosterSeconds;
  }
  rosterAge -= static_cast<float>(GetTime().RealDeltaTime());
  for (const Ref<SceneObject>& entry : roster) {
    SceneObject* fighter = entry.Get();
    // The roster can be up to kRosterSeconds old, so a fighter in it may be gone or inactive by
    // now.
    if (!fighter || !fighter->ActiveInHierarchy()) continue;
    const glm::vec3 feet = fighter->GetTransform().Position();
    float want = 1.0f;
    if (fighter == player) {
      // Pushed up behind the head by a wall: see through one's own shoulders.
      const float d = camera->ViewDistance();
      if (d < kCloseDistance) want = std::max(kFadedShare, d / kCloseDistance);
    } else {
      const float toEye = glm::length(feet - eye);
      for (const glm::vec3& look : looks) {
        // This also spares the locked enemy itself: once the camera is more than 0.6 above its
        // feet, they are farther away than its chest.
        if (toEye >= glm::length(look - eye)) continue;  // behind what is watched: no matter
        // The body is taken as an upright line from 0.3 to 1.8 above the feet, with kBodyRadius
        // around it.
        if (SegmentDistance(feet + up * 0.3f, feet + up * 1.8f, eye, look) < kBodyRadius) want = kFadedShare;
      }
    }
    Faded& f = Entry(*fighter);
    // A fighter no longer in the way is eased until it is back at exactly 1, then its renderers
    // are left alone.
    if (want < 1.0f || f.fade < 1.0f) ease(f, want);
  }
}

void CameraOcclusionFade::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["faded"] = fadedNow;
}

}  // namespace rb
