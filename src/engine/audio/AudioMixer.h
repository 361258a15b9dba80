// AudioMixer: the mix every emitter is routed through, with exposed volume parameters in decibels.
// "MasterVolume" scales all game output; -80 dB or less is silence.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rb {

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

  static float DecibelsToGain(float decibels);  // 0 dB = 1, -6 dB ≈ 0.5, -80 dB and below = 0
  static float GainToDecibels(float gain);      // 0 and below = -80 dB

 private:
  std::vector<std::pair<std::string, float>> parameters;
};

}  // namespace rb
