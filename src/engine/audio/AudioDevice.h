// AudioDevice: the engine's sound output (an EngineModule). It owns the clip library, the mixer, the
// listener choice and every playing voice, and drives a backend: OpenAL Soft, or null when there is no
// device (headless runs, tests, machines without a sound card).
//
// Timing: a voice plays for its clip's length of *real* time from the frame it started in, like a real
// device: pausing the game (time scale 0) or the advertisement hold does not stop the music. Is-playing is
// worked out from that clock, so both backends report exactly the same thing.
#pragma once

#include <glm/glm.hpp>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/ClipLibrary.h"
#include "engine/core/EngineModule.h"
#include "engine/core/Ref.h"

namespace rb {

class Engine;
class AudioEmitter;
class AudioListener;

enum class AudioBackendKind { Null, OpenAl };

struct AudioDeviceConfig {
  AudioBackendKind backend = AudioBackendKind::Null;
  std::string deviceName;    // OpenAL device; empty = the system default
  int maxVoices = 64;        // sounds at once; the oldest one-shot gives way beyond that
  int maxCopiesPerClip = 4;  // copies of one clip at once; the oldest copy gives way beyond that
};

class AudioDevice : public EngineModule {
 public:
  // The loudest the summed output may reach: 1 dB below full scale, so a crowd never clips.
  static constexpr float kCeiling = 0.891f;
  static constexpr double kLimiterRelease = 0.3;  // seconds for the limiter to let go by 1/e

  AudioDevice(Engine& engine, std::unique_ptr<AudioBackend> backend, int maxVoices = 64, int maxCopiesPerClip = 4);
  ~AudioDevice() override;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens the configured backend and adds the device to the engine. When OpenAL cannot open a device the
  // game falls back to null with one warning and plays on. An engine that already has a device keeps it
  // (and its voices) and only changes its backend.
  static AudioDevice& Install(Engine& engine, const AudioDeviceConfig& config);
  // The engine's device; a null one is added the first time anything asks, so sounds keep their timing
  // in engines that never installed one.
  static AudioDevice& Of(Engine& engine);
  static AudioDevice* Find(Engine& engine);  // never adds one

  const char* BackendName() const { return backend->Name(); }  // "openal" or "null"

  ClipLibrary& Clips() {
    SettleBank();
    return clips;
  }
  const ClipLibrary& Clips() const {
    SettleBank();
    return clips;
  }
  // Loads a sound bank folder into Clips(). Each problem is logged as a warning; the game runs on without
  // the clips that failed. Returns the number of clips loaded.
  int LoadSoundBank(const std::filesystem::path& folder);
  // The same read on a worker thread while start-up goes on (the window opening); the clips join, and
  // the problems are logged, at the first use of Clips(). Where there are no threads, at once.
  void LoadSoundBankInBackground(const std::filesystem::path& folder);

  AudioMixer& Mixer() { return mixer; }
  const AudioMixer& Mixer() const { return mixer; }

  // The platform's master volume (0..1), the listener's gain.
  void SetMasterGain(float gain);
  float MasterGain() const { return masterGain; }
  // Silences all game output without stopping anything (the advertisement hold).
  void SetMuted(bool value) { muted = value; }
  bool Muted() const { return muted; }
  float OutputGain() const;  // master gain × mixer "MasterVolume" × the Master group, 0 while muted
  // The master limiter: the factor (0..1] the output is turned down by so that the loudest the voices
  // can add up to over the next few hundredths of a second stays under kCeiling. It drops at once when a
  // voice starts and recovers over kLimiterRelease.
  float LimiterGain() const { return limiterGain; }
  int MaxCopiesPerClip() const { return maxCopiesPerClip; }

  AudioListener* ActiveListener() const;  // the most recently enabled live one, or null

  // What is sounding now, for tests, the console and snapshots.
  struct VoiceInfo {
    VoiceId id = 0;
    std::string clip;
    std::string object;  // the emitter's object path
    bool oneShot = false;
    bool loop = false;
    double elapsed = 0.0;      // seconds into the clip
    float audibleGain = 0.0f;  // volume × scale × group × distance fade × OutputGain() × LimiterGain()
  };
  std::vector<VoiceInfo> Voices() const;
  int VoiceCount() const;

  // The fade of a 3D sound: 1 up to `minDistance`, 0 from `maxDistance` on, linear between.
  static float DistanceFade(float distance, float minDistance, float maxDistance);

  void Render(Engine&) override;  // after the frame's updates: follow emitters and the listener

 private:
  friend class AudioEmitter;
  friend class AudioListener;

  struct Voice {
    VoiceId id = 0;
    Ref<AudioEmitter> emitter;
    const AudioEmitter* owner = nullptr;  // identity, also once the emitter is gone
    ClipRef clip;
    float scale = 1.0f;
    bool oneShot = false;
    bool loop = false;
    double start = 0.0;  // real time
  };

  // The emitter's side.
  VoiceId Start(AudioEmitter& emitter, const ClipRef& clip, float scale, bool oneShot);
  void Stop(VoiceId id);
  void StopAll(const AudioEmitter& emitter);
  bool AnyPlaying(const AudioEmitter& emitter) const;
  double Elapsed(VoiceId id) const;
  void SetLooping(VoiceId id, bool loop);
  void AddListener(AudioListener& listener);
  void RemoveListener(const AudioListener& listener);

  void UseBackend(std::unique_ptr<AudioBackend> next);
  double Now() const;
  bool Done(const Voice& v, double now) const;
  double ElapsedOf(const Voice& v, double now) const;
  void Reap();
  void MakeRoom();
  void LimitCopies(const ClipRef& clip);
  // Sets limiterGain from what the voices are about to play; `attackOnly` leaves a recovery for later.
  void UpdateLimiter(bool attackOnly);
  ListenerParams Listener() const;
  VoiceParams ParamsFor(const Voice& v, const glm::vec3& listenerPosition) const;

  Engine& engine;
  std::unique_ptr<AudioBackend> backend;
  void SettleBank() const;
  mutable ClipLibrary clips;
  struct LoadedBank {
    ClipLibrary clips;
    ClipLibrary::LoadReport report;
  };
  mutable std::future<LoadedBank> pendingBank;
  AudioMixer mixer;
  float masterGain = 1.0f;
  bool muted = false;
  int maxVoices;
  int maxCopiesPerClip;
  float limiterGain = 1.0f;
  double limiterTime = -1.0;  // real time of the last recovery step
  std::vector<Voice> voices;  // start order
  VoiceId nextVoice = 1;
  std::vector<Ref<AudioListener>> listeners;  // enable order
  bool warnedListeners = false;
};

}  // namespace rb
