// MusicManager: background music. Plays a random track of its list and another random one whenever
// the current one has ended. The match manager switches its object on and off.
#pragma once

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class AudioEmitter;

class MusicManager : public Behaviour {
  RB_BEHAVIOUR(MusicManager)
 public:
  // --- Fields (tags: see Behaviour.h) ---
  Ref<AudioEmitter> audioSource;     // scene; plays the music
  std::vector<ClipRef> musicTracks;  // scene; the playlist, possibly empty

  void PlayRandomTrack();

  void OnFirstFrame() override;
  void OnFrame() override;
  void Describe(nlohmann::json& out) const override;
};

}  // namespace rb
