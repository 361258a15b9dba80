/*
 * Stores the exposed decibel parameters and the linear group volumes, and converts between the two
 * scales. AudioDevice multiplies the results into its output and voice gains.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace rb {

AudioMixer::AudioMixer() { parameters.emplace_back(kMasterVolume, 0.0f); }

bool AudioMixer::SetFloat(std::string_view name, float decibels) {
  if (std::isnan(decibels)) return false;
  // Only names entered by the constructor are found; an unknown one is not added.
  for (auto& [key, value] : parameters)
    if (key == name) {
      value = std::clamp(decibels, kSilentDb, kMaxDb);
      return true;
    }
  return false;
}

bool AudioMixer::GetFloat(std::string_view name, float& decibels) const {
  for (const auto& [key, value] : parameters)
    if (key == name) {
      decibels = value;
      return true;
    }
  return false;
}

float AudioMixer::MasterGain() const {
  float db = 0.0f;
  GetFloat(kMasterVolume, db);
  return DecibelsToGain(db);
}

void AudioMixer::SetGroupVolume(AudioGroup group, float volume) {
  groups[static_cast<std::size_t>(group)] = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::DecibelsToGain(float decibels) {
  // The negated test also sends NaN to silence. Without this line -80 dB would give 0.0001 instead
  // of 0.
  if (!(decibels > kSilentDb)) return 0.0f;
  return std::pow(10.0f, decibels / 20.0f);
}

float AudioMixer::GainToDecibels(float gain) {
  if (!(gain > 0.0f)) return kSilentDb;
  return std::max(kSilentDb, 20.0f * std::log10(gain));
}

}  // namespace rb
