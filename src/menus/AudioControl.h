// AudioControl: the sound on/off setting. It keeps the choice under "sound", silences or restores the
// mixer's volume parameter and shows the matching icon. At its first frame it also sets the frame-rate
// target to 60. OpenURL opens a web page from a settings button.
#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace rb {

class AudioMixer;
class Image;

class AudioControl : public Behaviour {
  RB_BEHAVIOUR(AudioControl)
 public:
  static constexpr int kFrameRateTarget = 60;
  static constexpr float kOnDb = 0.0f;
  static constexpr float kOffDb = -80.0f;

  // --- Fields (tags: see Behaviour.h) ---
  std::string audioOn;                          // scene; the icon while sound is on (a sprite name)
  std::string audioOff;                         // scene; the icon while sound is off
  Ref<Image> audioButton;                       // scene; the toggle's image
  AudioMixer* mixer = nullptr;                  // scene; the engine's mixer (it outlives every scene)
  std::string mixerParameter = "MasterVolume";  // scene; the exposed volume parameter, in dB

  void SetAudio(bool isOn);
  void ToggleSound();  // the toggle's click
  // Opens an http or https address in the system's browser; anything else is refused with a warning.
  void OpenURL(const std::string& url);

  void OnFirstFrame() override;
  void Describe(nlohmann::json& out) const override;
};

}  // namespace rb
