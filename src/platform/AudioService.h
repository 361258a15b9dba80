// AudioService: the platform's master volume of all game audio, 0 to 1, applied as the listener gain
// of the engine's audio device. It is separate from the sound setting (the mixer's "MasterVolume") and
// from the advertisement's mute.
#pragma once

namespace rb {

class Engine;

class AudioService {
 public:
  explicit AudioService(Engine& engine) : engine(engine) {}

  // Clamped to [0, 1]; a value that is not a number is refused with a warning.
  void SetVolume(float volume);
  float GetVolume() const;

 private:
  Engine& engine;
};

}  // namespace rb
