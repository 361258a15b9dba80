#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/anim/Animator.h"

namespace rb {

void AnimationSystem::Add(Animator& animator) {
  for (const auto& a : animators)
    if (a.Get() == &animator) return;
  animators.emplace_back(&animator);
}

void AnimationSystem::AnimationUpdate(double dt) {
  // Animators created by an event handler during this pass start with the next frame.
  std::size_t count = animators.size();
  for (std::size_t i = 0; i < count; ++i)
    if (Animator* a = animators[i].Get(); a && a->IsActiveAndEnabled()) a->Advance(dt);
  std::erase_if(animators, [](const Ref<Animator>& a) { return !a; });
}

}  // namespace rb
