// NullAudioBackend: renders nothing. Headless runs and tests use it; the device's timing is unchanged.
#pragma once

#include "engine/audio/AudioBackend.h"

namespace rb {

class NullAudioBackend : public AudioBackend {
 public:
  const char* Name() const override { return "null"; }
  void Start(VoiceId, const ClipRef&, const VoiceParams&, double) override;
  void Update(VoiceId, const VoiceParams&) override;
  void Stop(VoiceId) override;
  void SetListener(const ListenerParams&) override;
};

}  // namespace rb
