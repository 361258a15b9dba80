// OpenAlBackend: plays voices through OpenAL Soft on a fixed pool of sources, one buffer per clip,
// with OpenAL's linear clamped distance model set to each emitter's min and max distance.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace rb {

class OpenAlBackend : public AudioBackend {
 public:
  // Null and `error` set when the device or its context cannot be opened. An empty name opens the default.
  static std::unique_ptr<OpenAlBackend> Open(const std::string& deviceName, int sourceCount, std::string& error);
  ~OpenAlBackend() override;
  OpenAlBackend(const OpenAlBackend&) = delete;
  OpenAlBackend& operator=(const OpenAlBackend&) = delete;

  const char* Name() const override { return "openal"; }
  void Start(VoiceId voice, const ClipRef& clip, const VoiceParams& params, double offsetSeconds) override;
  void Update(VoiceId voice, const VoiceParams& params) override;
  void Stop(VoiceId voice) override;
  void SetListener(const ListenerParams& listener) override;

  int SourceCount() const { return static_cast<int>(sources.size()); }

 private:
  OpenAlBackend() = default;
  void MakeCurrent() const;  // several engines may each hold a device
  unsigned BufferFor(const ClipRef& clip);
  void Apply(unsigned source, const ClipRef& clip, const VoiceParams& params) const;

  struct Source {
    unsigned id = 0;
    VoiceId voice = 0;  // 0 = free
    ClipRef clip;
  };
  struct Buffer {
    ClipRef clip;  // keeps the samples' owner alive as long as the buffer
    unsigned id = 0;
  };

  struct Handles;  // the OpenAL device and context, kept out of this header
  std::unique_ptr<Handles> al;
  std::vector<Source> sources;
  std::unordered_map<const AudioClip*, Buffer> buffers;
};

}  // namespace rb
