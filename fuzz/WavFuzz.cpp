// Fuzzes the WAV reader: any bytes decode or give an error, and decoded sound encodes and decodes
// back to the same samples.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/audio/WavCodec.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rb::PcmData pcm;
  std::string error;
  if (!rb::WavCodec::Decode(std::span(data, size), pcm, error)) {
    if (error.empty()) rb::fuzz::Broken("a refused file gives no reason");
    return 0;
  }
  if (pcm.channels != 1 && pcm.channels != 2) rb::fuzz::Broken("decoded a channel count other than 1 or 2");
  if (pcm.sampleRate <= 0) rb::fuzz::Broken("decoded a sample rate of 0 or less");
  if (pcm.samples.size() % static_cast<std::size_t>(pcm.channels) != 0) rb::fuzz::Broken("a frame is cut short");
  std::vector<std::uint8_t> encoded = rb::WavCodec::Encode(pcm);
  rb::PcmData again;
  if (!rb::WavCodec::Decode(encoded, again, error)) rb::fuzz::Broken("what was written does not read back");
  if (again.channels != pcm.channels || again.sampleRate != pcm.sampleRate || again.samples != pcm.samples)
    rb::fuzz::Broken("what was written reads back differently");
  return 0;
}
