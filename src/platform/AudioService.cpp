/*
 * Passes the master volume to the engine's audio device, which holds the value; reading it before
 * a device exists gives full volume.
 */
#include "platform/AudioService.h"

#include <cmath>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"

namespace rb {

void AudioService::SetVolume(float volume) {
  AudioDevice& device = AudioDevice::Of(engine);
  // NaN fails every comparison, so range checks cannot be relied on to catch it.
  if (std::isnan(volume)) {
    engine.GetLog().Warningf("master volume refused: not a number; it stays {}", device.MasterGain());
    return;
  }
  device.SetMasterGain(volume);  // clamps to [0, 1]
}

float AudioService::GetVolume() const {
  const AudioDevice* device = AudioDevice::Find(engine);
  return device ? device->MasterGain() : 1.0f;
}

}  // namespace rb
