/*
 * Keeps the list of sounding voices and drives an output backend from it. An emitter's request
 * becomes a voice in Start, which makes room under the limits, sets the limiter and hands the
 * voice to the backend; Render then refreshes the listener and the voices. Whether a voice has
 * ended is worked out from the engine's real time and the clip's length, not asked of the backend.
 * Finished voices stay in the list until Reap runs, so the queries test for them themselves. The
 * list is in start order, which the rules for giving way rely on.
 */
#include "engine/audio/AudioDevice.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioEmitter.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/audio/OpenAlBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace rb {
namespace {

constexpr double kEndSlack = 1e-9;  // frame times summed in floating point land a hair early or late
// How far around a voice's position the limiter looks: our clock and the output's run a little apart,
// and the output mixes ahead of what is heard, so the window covers a few mixing periods both ways.
constexpr double kLookBehind = 0.03;
constexpr double kLookAhead = 0.1;

}  // namespace

AudioDevice::AudioDevice(Engine& owner, std::unique_ptr<AudioBackend> output, int voiceLimit, int copyLimit)
    : engine(owner),
      backend(output ? std::move(output) : std::make_unique<NullAudioBackend>()),
      maxVoices(std::max(1, voiceLimit)),
      maxCopiesPerClip(std::max(1, copyLimit)) {}

AudioDevice::~AudioDevice() {
  for (const Voice& v : voices) backend->Stop(v.id);
}

// On an existing device, lower limits cut nothing here: LimitCopies and MakeRoom apply them at the
// next Start.
AudioDevice& AudioDevice::Install(Engine& engine, const AudioDeviceConfig& config) {
  std::unique_ptr<AudioBackend> chosen;
  if (config.backend == AudioBackendKind::OpenAl) {
    std::string error;
    chosen = OpenAlBackend::Open(config.deviceName, config.maxVoices, error);
    if (!chosen) engine.GetLog().Warningf("audio: {}; the game plays on without sound", error);
  }
  if (!chosen) chosen = std::make_unique<NullAudioBackend>();
  if (AudioDevice* existing = Find(engine)) {
    existing->maxVoices = std::max(1, config.maxVoices);
    existing->maxCopiesPerClip = std::max(1, config.maxCopiesPerClip);
    existing->UseBackend(std::move(chosen));
    return *existing;
  }
  return engine.AddModule(
      std::make_shared<AudioDevice>(engine, std::move(chosen), config.maxVoices, config.maxCopiesPerClip));
}

AudioDevice& AudioDevice::Of(Engine& engine) {
  if (AudioDevice* device = Find(engine)) return *device;
  return engine.AddModule(std::make_shared<AudioDevice>(engine, std::make_unique<NullAudioBackend>()));
}

AudioDevice* AudioDevice::Find(Engine& engine) { return engine.Service<AudioDevice>(); }

void AudioDevice::UseBackend(std::unique_ptr<AudioBackend> next) {
  // Finished voices go first, or they would be started again in the new output.
  Reap();
  for (const Voice& v : voices) backend->Stop(v.id);
  backend = std::move(next);
  // Voices already sounding carry on in the new output from where they are.
  double now = Now();
  glm::vec3 ear = Listener().position;
  backend->SetListener(Listener());
  for (const Voice& v : voices) backend->Start(v.id, v.clip, ParamsFor(v, ear), ElapsedOf(v, now));
}

int AudioDevice::LoadSoundBank(const std::filesystem::path& folder) {
  // The background bank joins first, so a clip of the same name from this folder replaces it and
  // not the other way round.
  SettleBank();
  ClipLibrary::LoadReport report = clips.LoadFolder(folder);
  for (const std::string& problem : report.problems)
    engine.GetLog().Warningf("audio: {}; the game runs on without it", problem);
  return report.loaded;
}

void AudioDevice::LoadSoundBankInBackground(const std::filesystem::path& folder) {
#if defined(__EMSCRIPTEN__)
  LoadSoundBank(folder);
#else
  // Waits for an earlier load to finish and takes its clips; assigning over the pending future
  // would lose that bank.
  SettleBank();  // one at a time
  // The worker fills a library of its own from a copied path and never touches the device, so
  // clips needs no lock.
  pendingBank = std::async(std::launch::async, [folder] {
    LoadedBank bank;
    bank.report = bank.clips.LoadFolder(folder);
    return bank;
  });
#endif
}

void AudioDevice::SettleBank() const {
  if (!pendingBank.valid()) return;
  // Blocks until the worker is done. get() also leaves the future invalid, so a bank is merged and
  // its problems are logged once.
  LoadedBank bank = pendingBank.get();
  for (const std::string& name : bank.clips.Names()) clips.Add(bank.clips.Find(name));
  for (const std::string& problem : bank.report.problems)
    engine.GetLog().Warningf("audio: {}; the game runs on without it", problem);
}

// NaN passes through std::clamp unchanged, so it is turned into silence beforehand.
void AudioDevice::SetMasterGain(float gain) { masterGain = std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f); }

float AudioDevice::OutputGain() const {
  // This can exceed 1: the mixer parameter goes up to 20 dB, a factor of 10. UpdateLimiter
  // therefore multiplies it into the demand.
  return muted ? 0.0f : masterGain * mixer.MasterGain() * mixer.GroupVolume(AudioGroup::Master);
}

float AudioDevice::DistanceFade(float distance, float minDistance, float maxDistance) {
  float lo = std::max(0.0f, minDistance);
  if (distance <= lo) return 1.0f;
  if (distance >= maxDistance) return 0.0f;  // also every distance past an empty range
  // With min 1 and max 5, a distance of 2 gives (5 - 2) / (5 - 1) = 0.75. The divisor is above
  // zero here, because the distance lies strictly between the two bounds.
  return (maxDistance - distance) / (maxDistance - lo);
}

double AudioDevice::Now() const { return engine.GetTime().RealTime(); }

bool AudioDevice::Done(const Voice& v, double now) const {
  double length = v.clip->Seconds();
  if (length <= 0.0) return true;
  // A 0.5 s clip started at 10.0 is over at 10.5, even if the summed clock reads a ten-billionth
  // of a second less. A looping voice never ends by time.
  return !v.loop && now - v.start + kEndSlack >= length;
}

double AudioDevice::ElapsedOf(const Voice& v, double now) const {
  double length = v.clip->Seconds();
  double elapsed = std::max(0.0, now - v.start);
  // A 2 s loop that started 5 s ago is 1 s into its current pass.
  if (v.loop && length > 0.0) return std::fmod(elapsed, length);
  return std::min(elapsed, length);
}

VoiceId AudioDevice::Start(AudioEmitter& emitter, const ClipRef& clip, float scale, bool oneShot) {
  if (engine.GetTrace().Enabled())
    engine.GetTrace().Record("sound", {{"clip", clip->Name()}, {"object", emitter.Object().Path()}});
  if (clip->Seconds() <= 0.0) return 0;  // an empty clip is over before it starts
  // The order matters: ended voices must not count against the limits, and a copy that gives way
  // may already free the slot MakeRoom needs.
  Reap();
  LimitCopies(clip);
  MakeRoom();
  Voice v;
  v.id = nextVoice++;
  // 0 means "no voice" to emitters, so the counter skips it when it wraps.
  if (nextVoice == 0) nextVoice = 1;
  v.emitter = Ref<AudioEmitter>(&emitter);
  v.owner = &emitter;
  v.clip = clip;
  v.scale = std::isnan(scale) ? 0.0f : std::max(0.0f, scale);
  v.oneShot = oneShot;
  v.loop = !oneShot && emitter.Loop();
  v.start = Now();
  voices.push_back(v);
  // Turn the mix down before the new voice is heard, not a frame later.
  float before = limiterGain;
  // The new voice is already in the list, so its own peak counts towards the demand.
  UpdateLimiter(true);
  if (limiterGain != before) backend->SetListener(Listener());
  backend->Start(v.id, v.clip, ParamsFor(v, Listener().position), 0.0);
  return v.id;
}

void AudioDevice::LimitCopies(const ClipRef& clip) {
  auto copies = std::count_if(voices.begin(), voices.end(), [&](const Voice& v) { return v.clip == clip; });
  // Leaves one copy fewer than the limit, so the new one fits: with a limit of 4 and 4 copies, one
  // is stopped. The limit is at least 1, so a pass through the loop has a copy to find.
  while (copies-- >= maxCopiesPerClip) {
    // The oldest copy gives way: twenty blows of one sword sound like five, only louder, and clip.
    auto victim = std::find_if(voices.begin(), voices.end(), [&](const Voice& v) { return v.clip == clip; });
    backend->Stop(victim->id);
    voices.erase(victim);
  }
}

void AudioDevice::UpdateLimiter(bool attackOnly) {
  double now = Now();
  glm::vec3 ear = Listener().position;
  float demand = 0.0f;
  for (const Voice& v : voices) {
    if (!v.emitter || Done(v, now)) continue;
    VoiceParams p = ParamsFor(v, ear);
    double at = ElapsedOf(v, now);
    // At 1.0 s into a clip the window runs from 0.97 s to 1.1 s. A loop uses the peak of the whole
    // clip, since a window near its end would have to wrap round to the start.
    float peak = v.loop ? v.clip->Peak() : v.clip->PeakBetween(at - kLookBehind, at + kLookAhead);
    demand += p.gain * (p.positional ? p.distanceGain : 1.0f) * peak;
  }
  demand *= OutputGain();
  // Four voices of gain 1 and peak 0.5 at output gain 1 demand 2.0, so the target is 0.891 / 2 =
  // 0.4455. Silence gives 1 without a division.
  float target = demand > kCeiling ? kCeiling / demand : 1.0f;
  if (target <= limiterGain) {
    limiterGain = target;
  } else if (!attackOnly) {
    double dt = limiterTime < 0.0 ? 0.0 : std::max(0.0, now - limiterTime);
    // Closes the gap to the target exponentially: from 0.5 towards 1, after 0.3 s the gain is 1 -
    // 0.5 × 0.368, about 0.82. The first step has no earlier time to measure from and changes
    // nothing.
    limiterGain = target - (target - limiterGain) * static_cast<float>(std::exp(-dt / kLimiterRelease));
  }
  // An attack between frames leaves the time alone, so the next recovery step still covers the
  // whole span since the last one.
  if (!attackOnly) limiterTime = now;
}

void AudioDevice::MakeRoom() {
  while (static_cast<int>(voices.size()) >= maxVoices) {
    // The oldest one-shot gives way first: a hit's tail matters less than the music or a fresh swing.
    auto victim = std::find_if(voices.begin(), voices.end(), [](const Voice& v) { return v.oneShot; });
    // Without a one-shot the oldest voice of all goes. The list cannot be empty here, because
    // maxVoices is at least 1.
    if (victim == voices.end()) victim = voices.begin();
    backend->Stop(victim->id);
    voices.erase(victim);
  }
}

void AudioDevice::Stop(VoiceId id) {
  auto it = std::find_if(voices.begin(), voices.end(), [id](const Voice& v) { return v.id == id; });
  // An unknown id is ignored; emitters keep the id of their clip after it has ended.
  if (it == voices.end()) return;
  backend->Stop(id);
  voices.erase(it);
}

void AudioDevice::StopAll(const AudioEmitter& emitter) {
  std::erase_if(voices, [&](const Voice& v) {
    // Compares the raw pointer, which still identifies the voices when the emitter reference no
    // longer resolves.
    if (v.owner != &emitter) return false;
    backend->Stop(v.id);
    return true;
  });
}

bool AudioDevice::AnyPlaying(const AudioEmitter& emitter) const {
  double now = Now();
  return std::any_of(voices.begin(), voices.end(),
                     [&](const Voice& v) { return v.owner == &emitter && v.emitter && !Done(v, now); });
}

double AudioDevice::Elapsed(VoiceId id) const {
  double now = Now();
  for (const Voice& v : voices)
    if (v.id == id && v.emitter && !Done(v, now)) return ElapsedOf(v, now);
  return 0.0;
}

void AudioDevice::SetLooping(VoiceId id, bool loop) {
  double now = Now();
  for (Voice& v : voices) {
    if (v.id != id || v.loop == loop || Done(v, now)) continue;
    // A 2 s loop started at 10 and released at 15 is 1 s into its pass, so its start moves to 14
    // and it ends at 16. With the old start it would count as over at once.
    if (!loop) v.start = now - ElapsedOf(v, now);  // the current pass plays to its end
    v.loop = loop;
    glm::vec3 ear = Listener().position;
    backend->Update(v.id, ParamsFor(v, ear));
  }
}

void AudioDevice::Reap() {
  double now = Now();
  std::erase_if(voices, [&](const Voice& v) {
    if (v.emitter && !Done(v, now)) return false;
    backend->Stop(v.id);
    return true;
  });
}

void AudioDevice::AddListener(AudioListener& listener) {
  // Removing first keeps a listener from being entered twice and moves it to the back, where
  // ActiveListener looks first.
  RemoveListener(listener);
  listeners.emplace_back(&listener);
  std::erase_if(listeners, [](const Ref<AudioListener>& l) { return !l; });
  if (listeners.size() > 1 && !warnedListeners) {
    warnedListeners = true;
    engine.GetLog().Warningf("audio: {} audio listeners are active; the one on '{}' hears the scene", listeners.size(),
                             listener.Object().Path());
  }
}

void AudioDevice::RemoveListener(const AudioListener& listener) {
  std::erase_if(listeners, [&](const Ref<AudioListener>& l) { return !l || l.Get() == &listener; });
}

AudioListener* AudioDevice::ActiveListener() const {
  for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
    if (*it && (*it)->IsActiveAndEnabled()) return it->Get();
  return nullptr;
}

ListenerParams AudioDevice::Listener() const {
  ListenerParams p;
  // Without a listener the ears sit at the world origin, looking down +Z.
  if (AudioListener* l = ActiveListener()) {
    const Transform& t = l->GetTransform();
    p.position = t.Position();
    p.forward = t.Forward();
    p.up = t.Up();
  }
  // Carries the limiter's factor, so UpdateLimiter must run before the listener is sent; it uses
  // only the position from here.
  p.gain = OutputGain() * limiterGain;
  return p;
}

VoiceParams AudioDevice::ParamsFor(const Voice& v, const glm::vec3& ear) const {
  VoiceParams p;
  p.loop = v.loop;
  if (const AudioEmitter* e = v.emitter.Get()) {
    // Master is already part of OutputGain, so a voice set to it takes the Effects volume instead
    // of counting Master twice.
    AudioGroup group = e->Group() == AudioGroup::Music ? AudioGroup::Music : AudioGroup::Effects;
    // The cap comes before the group volume: volume 0.8 at scale 2 gives 1, and a group at 0.5
    // then makes it 0.5.
    p.gain = std::min(1.0f, e->Volume() * v.scale) * mixer.GroupVolume(group);
    p.positional = e->GetSpatialBlend() == SpatialBlend::ThreeD;
    p.position = e->GetTransform().Position();
    p.minDistance = e->MinDistance();
    p.maxDistance = e->MaxDistance();
    if (p.positional) p.distanceGain = DistanceFade(glm::distance(p.position, ear), p.minDistance, p.maxDistance);
  } else {
    p.gain = 0.0f;
  }
  return p;
}

void AudioDevice::Render(Engine&) {
  // Ended voices leave before the limiter adds up the rest, and the limiter runs before Listener()
  // reads its gain.
  Reap();
  UpdateLimiter(false);
  ListenerParams ear = Listener();
  backend->SetListener(ear);
  for (const Voice& v : voices) backend->Update(v.id, ParamsFor(v, ear.position));
}

std::vector<AudioDevice::VoiceInfo> AudioDevice::Voices() const {
  std::vector<VoiceInfo> out;
  double now = Now();
  glm::vec3 ear = Listener().position;
  float output = OutputGain() * limiterGain;
  for (const Voice& v : voices) {
    if (!v.emitter || Done(v, now)) continue;
    VoiceParams p = ParamsFor(v, ear);
    VoiceInfo info;
    info.id = v.id;
    info.clip = v.clip->Name();
    info.object = v.emitter->Object().Path();
    info.oneShot = v.oneShot;
    info.loop = v.loop;
    info.elapsed = ElapsedOf(v, now);
    info.audibleGain = p.gain * p.distanceGain * output;
    out.push_back(std::move(info));
  }
  return out;
}

// Counts through Voices(), since the raw list may still hold voices that have ended.
int AudioDevice::VoiceCount() const { return static_cast<int>(Voices().size()); }

}  // namespace rb
