/*
 * Turns an emitter's settings into requests to the engine's AudioDevice, which owns the voices and
 * their timing. Only the voice id of the emitter's own clip is kept here; volume, group and
 * distances are read back by the device when it works out a voice's parameters. Playing may add a
 * device through Of, while stopping and querying use Find and do not.
 */
#include "engine/audio/AudioEmitter.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Engine.h"

namespace rb {

void AudioEmitter::SetVolume(float value) { volume = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

void AudioEmitter::SetLoop(bool value) {
  loop = value;
  if (!voice) return;  // nothing sounding (and perhaps not on an object yet)
  if (AudioDevice* device = AudioDevice::Find(GetEngine())) device->SetLooping(voice, value);
}

void AudioEmitter::Play() {
  if (!clip || !IsActiveAndEnabled()) return;
  AudioDevice& device = AudioDevice::Of(GetEngine());
  // The id may be that of a clip that has already ended, which the device ignores. Start returns 0
  // for an empty clip, leaving no voice to follow.
  if (voice) device.Stop(voice);
  voice = device.Start(*this, clip, 1.0f, false);
}

void AudioEmitter::PlayOneShot(const ClipRef& oneShot, float volumeScale) {
  if (!oneShot || !IsActiveAndEnabled()) return;
  // The returned id is dropped, so a one-shot cannot be stopped alone; Stop finds it by its owner.
  AudioDevice::Of(GetEngine()).Start(*this, oneShot, volumeScale, true);
}

void AudioEmitter::Stop() {
  voice = 0;
  if (AudioDevice* device = AudioDevice::Find(GetEngine())) device->StopAll(*this);
}

bool AudioEmitter::IsPlaying() const {
  AudioDevice* device = AudioDevice::Find(GetEngine());
  return device && device->AnyPlaying(*this);
}

double AudioEmitter::PlaybackTime() const {
  AudioDevice* device = AudioDevice::Find(GetEngine());
  return device && voice ? device->Elapsed(voice) : 0.0;
}

void AudioEmitter::OnEnable() {
  if (playOnCreate) Play();
}

void AudioEmitter::OnDisable() { Stop(); }

void AudioEmitter::OnDestroy() { Stop(); }

void AudioEmitter::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["clip"] = clip ? nlohmann::json(clip->Name()) : nlohmann::json(nullptr);
  out["isPlaying"] = IsPlaying();
  out["volume"] = volume;
  out["group"] = group == AudioGroup::Music ? "Music" : "Effects";
  out["loop"] = loop;
  out["spatial"] = spatial == SpatialBlend::ThreeD ? "3D" : "2D";
  out["minDistance"] = minDistance;
  out["maxDistance"] = maxDistance;
}

}  // namespace rb
