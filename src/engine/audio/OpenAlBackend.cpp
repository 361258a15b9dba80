/*
 * Maps voices onto a fixed pool of OpenAL sources that Open creates along with the device and
 * context. Start claims a free slot and attaches the clip's cached buffer, Update reapplies
 * parameters to the slot holding the voice, and Stop frees it. A voice that got no slot is simply
 * not found by later calls. The current context is shared across the process, so the code selects
 * its own before touching sources, buffers or the listener.
 */
#include "engine/audio/OpenAlBackend.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <fmt/format.h>

#include <algorithm>

namespace rb {

struct OpenAlBackend::Handles {
  // Raw handles with no cleanup of their own; ~OpenAlBackend releases the context, then the
  // device.
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
};

std::unique_ptr<OpenAlBackend> OpenAlBackend::Open(const std::string& deviceName, int sourceCount, std::string& error) {
  // Owned from the start, so each early return below runs the destructor on whatever was opened so
  // far.
  std::unique_ptr<OpenAlBackend> backend(new OpenAlBackend());
  backend->al = std::make_unique<Handles>();
  backend->al->device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
  if (!backend->al->device) {
    error = deviceName.empty() ? "OpenAL could not open the default device"
                               : fmt::format("OpenAL could not open the device '{}'", deviceName);
    return nullptr;
  }
  backend->al->context = alcCreateContext(backend->al->device, nullptr);
  if (!backend->al->context) {
    error = fmt::format("OpenAL could not create a context (error {:#x})", alcGetError(backend->al->device));
    return nullptr;
  }
  backend->MakeCurrent();
  alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
  alDopplerFactor(0.0f);  // emitters carry no velocity
  // Clears any older error so the first check in the loop sees only its own alGenSources call.
  alGetError();
  for (int i = 0; i < sourceCount; ++i) {
    ALuint id = 0;
    alGenSources(1, &id);
    if (alGetError() != AL_NO_ERROR) break;  // the device's own limit: a smaller pool
    backend->sources.push_back({id, 0, nullptr});
  }
  if (backend->sources.empty()) {
    error = "OpenAL gave no sources";
    return nullptr;
  }
  return backend;
}

OpenAlBackend::~OpenAlBackend() {
  if (!al) return;
  if (al->context) {
    MakeCurrent();
    // OpenAL refuses to delete a buffer still attached to a source, so the sources go before the
    // buffers.
    for (auto& s : sources) {
      alSourceStop(s.id);
      alSourcei(s.id, AL_BUFFER, 0);
      alDeleteSources(1, &s.id);
    }
    for (auto& [clip, b] : buffers) alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(al->context);
  }
  if (al->device) alcCloseDevice(al->device);
}

void OpenAlBackend::MakeCurrent() const {
  if (alcGetCurrentContext() != al->context) alcMakeContextCurrent(al->context);
}

// Uploads a clip once and returns the same buffer afterwards. Failure returns 0 and caches
// nothing, so a later Start tries again. The map is keyed by raw pointer; the ClipRef in the entry
// keeps that address from passing to another clip.
unsigned OpenAlBackend::BufferFor(const ClipRef& clip) {
  auto it = buffers.find(clip.get());
  if (it != buffers.end()) return it->second.id;
  ALuint id = 0;
  alGetError();
  alGenBuffers(1, &id);
  if (alGetError() != AL_NO_ERROR) return 0;
  const auto& pcm = clip->Samples();
  alBufferData(id, clip->Channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm.data(),
               static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), clip->SampleRate());
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &id);
    return 0;
  }
  buffers.emplace(clip.get(), Buffer{clip, id});
  return id;
}

void OpenAlBackend::Apply(unsigned source, const ClipRef& clip, const VoiceParams& p) const {
  alSourcei(source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
  // OpenAL attenuates only mono buffers; a stereo clip on a 3D emitter gets the device's fade as gain.
  if (p.positional && clip->Channels() == 1) {
    float lo = std::max(0.0f, p.minDistance);
    float hi = std::max(lo + 0.001f, p.maxDistance);  // equal distances would divide by zero
    // With min 2 and max 10, an emitter 6 away plays at 1 - (6 - 2) / (10 - 2), half its gain.
    // Slots are reused, so both branches set the relative flag, position, rolloff and gain, or the
    // previous voice's values would linger.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    alSource3f(source, AL_POSITION, p.position.x, p.position.y, p.position.z);
    alSourcef(source, AL_REFERENCE_DISTANCE, lo);
    alSourcef(source, AL_MAX_DISTANCE, hi);
    alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
    alSourcef(source, AL_GAIN, p.gain);
  } else {
    // Pinned to the listener with no rolloff, so OpenAL adds no fade: gain 0.8 with distanceGain
    // 0.5 plays at 0.4.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(source, AL_GAIN, p.gain * (p.positional ? p.distanceGain : 1.0f));
  }
}

void OpenAlBackend::Start(VoiceId voice, const ClipRef& clip, const VoiceParams& params, double offsetSeconds) {
  if (!clip) return;
  MakeCurrent();
  auto free = std::find_if(sources.begin(), sources.end(), [](const Source& s) { return s.voice == 0; });
  if (free == sources.end()) return;  // the voice goes on silently; the device keeps its timing
  unsigned buffer = BufferFor(clip);
  if (buffer == 0) return;
  // A playing source rejects a new buffer, and the offset applies to the attached one, hence stop,
  // attach, offset, play.
  alSourceStop(free->id);
  alSourcei(free->id, AL_BUFFER, static_cast<ALint>(buffer));
  Apply(free->id, clip, params);
  if (offsetSeconds > 0.0) alSourcef(free->id, AL_SEC_OFFSET, static_cast<float>(offsetSeconds));
  alSourcePlay(free->id);
  free->voice = voice;
  free->clip = clip;
}

void OpenAlBackend::Update(VoiceId voice, const VoiceParams& params) {
  for (auto& s : sources)
    if (s.voice == voice) {
      MakeCurrent();
      Apply(s.id, s.clip, params);
      return;
    }
}

// Slots are freed only here: a clip that ran to its end keeps its source until Stop.
void OpenAlBackend::Stop(VoiceId voice) {
  for (auto& s : sources)
    if (s.voice == voice) {
      MakeCurrent();
      alSourceStop(s.id);
      alSourcei(s.id, AL_BUFFER, 0);
      s.voice = 0;
      s.clip = nullptr;
      return;
    }
}

void OpenAlBackend::SetListener(const ListenerParams& l) {
  MakeCurrent();
  alListener3f(AL_POSITION, l.position.x, l.position.y, l.position.z);
  // Our space is right-handed like OpenAL's (+Y up, right = forward × up), so axes pass straight through.
  ALfloat orientation[6] = {l.forward.x, l.forward.y, l.forward.z, l.up.x, l.up.y, l.up.z};
  alListenerfv(AL_ORIENTATION, orientation);
  alListenerf(AL_GAIN, l.gain);
}

}  // namespace rb
