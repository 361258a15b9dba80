// CameraOcclusionFade: keeps the player and the one it fights in view. It sits beside the orbit camera
// and, after the camera has placed itself, draws every fighter standing between the camera and the
// player (or the locked enemy) in a thin dither, and the player's own body too when a wall has pushed
// the camera up behind its head. Fades ease in and out over a few frames of real time.
#pragma once

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class MeshRenderer;
class RagdollThirdPersonCamera;
class SceneObject;

class CameraOcclusionFade : public Behaviour {
  RB_BEHAVIOUR(CameraOcclusionFade)
 public:
  static constexpr float kFadedShare = 0.3f;     // pixels a fighter in the way keeps
  static constexpr float kBodyRadius = 0.45f;    // a fighter's bulk around its upright axis
  static constexpr float kCloseDistance = 1.4f;  // the camera this near the focus sees through the player
  static constexpr float kFadeSeconds = 0.15f;   // from solid to faded

  Ref<RagdollThirdPersonCamera> orbit;  // the one on this object when left empty

  // The share of `fighter`'s pixels drawn now (1 for one that was never faded).
  float FadeOf(const SceneObject& fighter) const;

  void OnFirstFrame() override;
  void OnAfterFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  struct Faded {
    Ref<SceneObject> root;
    std::vector<Ref<MeshRenderer>> meshes;
    float fade = 1.0f;
  };
  Faded& Entry(SceneObject& fighter);
  static constexpr float kRosterSeconds = 0.5f;
  std::vector<Faded> fighters;
  std::vector<Ref<SceneObject>> roster;  // every fighter, looked up now and then
  float rosterAge = 0.0f;
  int fadedNow = 0;
};

}  // namespace rb
