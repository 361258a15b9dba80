/*
 * Adds frame time to a play clock and derives the frame from it, so a slow tick skips frames
 * instead of stretching the clip.
 */
#include "engine/ui/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Time.h"

namespace rb {

void VideoPlayer::Play() {
  if (!looping && frame >= frameCount - 1 && time > 0.0) {
    time = 0.0;
    frame = 0;
  }
  playing = true;
}

void VideoPlayer::Stop() {
  playing = false;
  time = 0.0;
  frame = 0;
}

void VideoPlayer::OnEnable() {
  if (playOnEnable) Play();
}

void VideoPlayer::OnFrame() {
  if (!playing) return;
  time += GetTime().FrameDeltaTime();
  // Never zero: the setters keep both values positive. 30 frames at 30 a second last 1 s, so a
  // looping clock at 2.25 s wraps to 0.25 s, frame 7.
  double length = frameCount / static_cast<double>(frameRate);
  if (time >= length) {
    if (looping) {
      time = std::fmod(time, length);
    } else {
      time = length;
      frame = frameCount - 1;
      playing = false;
      return;
    }
  }
  frame = std::min(frameCount - 1, static_cast<int>(time * frameRate));
}

void VideoPlayer::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  if (!clip.empty()) out["clip"] = clip;
  out["isPlaying"] = playing;
  out["frame"] = frame;
}

}  // namespace rb
