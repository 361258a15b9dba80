// AudioBackend: what the AudioDevice asks of a sound output (OpenAL or null). The device keeps every voice's
// timing itself, so backends only render; a backend never decides when a voice ends.
#pragma once

#include <glm/glm.hpp>

#include <cstdint>

#include "engine/audio/AudioClip.h"

namespace rb {

using VoiceId = std::uint32_t;  // 0 = none

struct VoiceParams {
  float gain = 1.0f;  // emitter volume times the one-shot's scale
  bool loop = false;
  bool positional = false;     // 3D: fades with distance from the listener
  glm::vec3 position{0.0f};    // world space
  float minDistance = 1.0f;    // full volume inside
  float maxDistance = 500.0f;  // silent beyond
  float distanceGain = 1.0f;   // the device's own fade, for clips a backend cannot attenuate itself
};

struct ListenerParams {
  glm::vec3 position{0.0f};
  glm::vec3 forward{0.0f, 0.0f, 1.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  float gain = 1.0f;  // master volume times the mixer, 0 while muted
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* Name() const = 0;
  // Starts `clip` `offsetSeconds` into it (a voice moved over from another backend).
  virtual void Start(VoiceId voice, const ClipRef& clip, const VoiceParams& params, double offsetSeconds) = 0;
  virtual void Update(VoiceId voice, const VoiceParams& params) = 0;
  virtual void Stop(VoiceId voice) = 0;
  virtual void SetListener(const ListenerParams& listener) = 0;
};

}  // namespace rb
