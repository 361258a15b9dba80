// AnimationSystem: the scene's animation update. Each frame, after the behaviours' OnFrame and the
// sequences, it advances every enabled Animator on an active object, in the order they were created.
#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneSystem.h"

namespace rb {

class Animator;
class Scene;

class AnimationSystem : public SceneSystem {
 public:
  static constexpr int kPhaseOrder = SystemOrder::kAnimation;
  explicit AnimationSystem(Scene&) {}

  void Add(Animator& animator);  // an Animator adds itself when it is created
  void AnimationUpdate(double dt) override;
  std::size_t Count() const { return animators.size(); }

 private:
  std::vector<Ref<Animator>> animators;
};

}  // namespace rb
