/*
 * Registers the listener with the engine's AudioDevice while enabled, adding a device if needed;
 * disabling only looks one up.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"

namespace rb {

void AudioListener::OnEnable() { AudioDevice::Of(GetEngine()).AddListener(*this); }

void AudioListener::OnDisable() {
  if (AudioDevice* device = AudioDevice::Find(GetEngine())) device->RemoveListener(*this);
}

}  // namespace rb
