// AudioEmitter: plays clips from its object. Play() restarts the emitter's own clip (cutting off the last
// one); PlayOneShot() overlaps whatever sounds. 3D emitters fade linearly from full volume at the min
// distance to silence at the max distance from the listener; 2D emitters ignore distance.
// An emitter sounds only while it is enabled and its object active: becoming inactive stops its sounds,
// and plays asked for meanwhile are ignored. With playOnCreate it starts its clip each time it goes live.
#pragma once

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Behaviour.h"

namespace rb {

enum class SpatialBlend { TwoD, ThreeD };  // flat, or placed at the object and faded by distance

class AudioEmitter : public Behaviour {
  RB_BEHAVIOUR(AudioEmitter)

 public:
  const ClipRef& Clip() const { return clip; }
  void SetClip(ClipRef value) { clip = std::move(value); }  // takes effect at the next Play
  float Volume() const { return volume; }
  void SetVolume(float value);  // clamped to 0..1, heard at once
  bool Loop() const { return loop; }
  void SetLoop(bool value);  // turning it off lets the current pass finish
  bool PlayOnCreate() const { return playOnCreate; }
  void SetPlayOnCreate(bool value) { playOnCreate = value; }
  SpatialBlend GetSpatialBlend() const { return spatial; }
  void SetSpatialBlend(SpatialBlend value) { spatial = value; }  // heard at once
  float MinDistance() const { return minDistance; }
  void SetMinDistance(float value) { minDistance = value; }  // a max at or below min makes a step
  float MaxDistance() const { return maxDistance; }
  void SetMaxDistance(float value) { maxDistance = value; }
  // The mixer group whose volume it sounds at: Effects unless told (Master counts as Effects).
  AudioGroup Group() const { return group; }
  void SetGroup(AudioGroup value) { group = value; }  // heard at the next frame

  void Play();  // the emitter's clip from its start; nothing without a clip
  void PlayOneShot(const ClipRef& oneShot, float volumeScale = 1.0f);  // never loops
  void Stop();                                                         // the clip and every one-shot
  bool IsPlaying() const;                                              // the clip or any one-shot still sounding
  double PlaybackTime() const;  // seconds into the clip (within the current pass when looping)

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Describe(nlohmann::json& out) const override;

 private:
  ClipRef clip;
  float volume = 1.0f;
  bool loop = false;
  bool playOnCreate = false;
  SpatialBlend spatial = SpatialBlend::TwoD;
  float minDistance = 1.0f;
  float maxDistance = 500.0f;
  AudioGroup group = AudioGroup::Effects;
  VoiceId voice = 0;  // the clip's voice; one-shots are the device's alone
};

}  // namespace rb
