// AudioListener: the ears of the scene, on the camera. 3D sounds fade by their distance to it; its gain is
// the device's output gain (the platform's master volume through the mixer). One listener hears at a time:
// the most recently enabled.
#pragma once

#include "engine/core/Behaviour.h"

namespace rb {

class AudioListener : public Behaviour {
  RB_BEHAVIOUR(AudioListener)

 public:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace rb
