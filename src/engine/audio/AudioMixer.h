// AudioMixer: the mix every emitter is routed through, with exposed volume parameters in decibels.
// "MasterVolume" scales all game output; -80 dB or less is silence. Beside the exposed parameters the
// mixer has the player's volume groups: Master over everything, then Music and Effects, each 0..1.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rb {

enum class AudioGroup { Master, Music, Effects };

class AudioMixer {
 public:
  static constexpr const char* kMasterVolume = "MasterVolume";
  static constexpr float kSilentDb = -80.0f;
  static constexpr float kMaxDb = 20.0f;

  AudioMixer();

  // False for an unknown name or a value that is not a number; values are clamped to [-80, 20] dB.
  bool SetFloat(std::string_view name, float decibels);
  bool GetFloat(std::string_view name, float& decibels) const;

  float MasterGain() const;  // "MasterVolume" as a linear factor

  // A group's volume, clamped to 0..1 (NaN is 0). Voices of the Music or Effects group sound at their
  // group's volume times Master's.
  void SetGroupVolume(AudioGroup group, float volume);
  float GroupVolume(AudioGroup group) const { return groups[static_cast<std::size_t>(group)]; }

  static float DecibelsToGain(float decibels);  // 0 dB = 1, -6 dB ≈ 0.5, -80 dB and below = 0
  static float GainToDecibels(float gain);      // 0 and below = -80 dB

 private:
  std::vector<std::pair<std::string, float>> parameters;
  float groups[3] = {1.0f, 1.0f, 1.0f};
};

}  // namespace rb
