/*
 * Keeps an emitter playing by starting a random clip at the first frame and again in any frame
 * that finds it silent.
 */
#include "menus/MusicManager.h"

#include <nlohmann/json.hpp>

#include "engine/audio/AudioEmitter.h"
#include "engine/core/Random.h"

namespace rb {

void MusicManager::OnFirstFrame() { PlayRandomTrack(); }

void MusicManager::OnFrame() {
  if (audioSource && !audioSource->IsPlaying()) PlayRandomTrack();
}

void MusicManager::PlayRandomTrack() {
  int n = static_cast<int>(musicTracks.size());
  // With an empty list or no emitter nothing starts; the check also keeps Range from being asked
  // for a number out of none.
  if (n == 0 || !audioSource) return;
  // The whole list every time: the same track may come twice in a row.
  int i = GetRandom().Range(n);
  audioSource->SetClip(musicTracks[static_cast<std::size_t>(i)]);
  audioSource->Play();
}

void MusicManager::Describe(nlohmann::json& out) const {
  Behaviour::Describe(out);
  out["audioSource"] = bool(audioSource);
  nlohmann::json tracks = nlohmann::json::array();
  // An empty entry is written as null, so positions in the output match those in the playlist.
  for (const auto& t : musicTracks) tracks.push_back(t ? nlohmann::json(t->Name()) : nlohmann::json());
  out["musicTracks"] = std::move(tracks);
}

}  // namespace rb
