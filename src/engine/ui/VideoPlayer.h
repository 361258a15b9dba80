// VideoPlayer: an animated panel. It runs a clip of `frameCount` frames at `frameRate` on game time,
// once or looping; the renderer draws the current frame on the element's image.
#pragma once

#include <string>

#include "engine/core/Behaviour.h"

namespace rb {

class VideoPlayer : public Behaviour {
  RB_BEHAVIOUR(VideoPlayer)
 public:
  VideoPlayer() = default;
  VideoPlayer(std::string clip, int frameCount, float frameRate = 30.0f) : clip(std::move(clip)) {
    SetFrameCount(frameCount);
    SetFrameRate(frameRate);
  }

  const std::string& Clip() const { return clip; }
  void SetClip(std::string name) { clip = std::move(name); }
  int FrameCount() const { return frameCount; }
  void SetFrameCount(int n) { frameCount = n > 0 ? n : 1; }
  float FrameRate() const { return frameRate; }
  void SetFrameRate(float fps) { frameRate = fps > 0.0f ? fps : 30.0f; }
  bool Looping() const { return looping; }
  void SetLooping(bool v) { looping = v; }
  bool PlayOnEnable() const { return playOnEnable; }
  void SetPlayOnEnable(bool v) { playOnEnable = v; }

  // Plays from where it stands (from the start after it ran out); Stop also rewinds.
  void Play();
  void Pause() { playing = false; }
  void Stop();
  bool IsPlaying() const { return playing; }
  int Frame() const { return frame; }
  double PlayTime() const { return time; }

  void OnEnable() override;
  void OnFrame() override;
  void Describe(nlohmann::json& out) const override;

 private:
  std::string clip;
  int frameCount = 1;
  float frameRate = 30.0f;
  bool looping = true;
  bool playOnEnable = false;
  bool playing = false;
  double time = 0.0;
  int frame = 0;
};

}  // namespace rb
