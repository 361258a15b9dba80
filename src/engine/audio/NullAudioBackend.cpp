/*
 * Gives the playback calls empty bodies, so starting, updating or stopping a voice has no effect.
 */
#include "engine/audio/NullAudioBackend.h"

namespace rb {

void NullAudioBackend::Start(VoiceId, const ClipRef&, const VoiceParams&, double) {}
void NullAudioBackend::Update(VoiceId, const VoiceParams&) {}
void NullAudioBackend::Stop(VoiceId) {}
void NullAudioBackend::SetListener(const ListenerParams&) {}

}  // namespace rb
