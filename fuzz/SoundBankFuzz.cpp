// Fuzzes the sound bank's index.json, next to two small WAV files: entries load or are reported one
// by one, and nothing escapes the loader.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/audio/ClipLibrary.h"
#include "engine/audio/WavCodec.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built once per process: the WAV files stay the same for every input, and only the index is
  // replaced.
  static const std::filesystem::path folder = [] {
    std::filesystem::path made = rb::fuzz::ScratchFolder() / "bank";
    std::filesystem::create_directories(made);
    rb::PcmData pcm;
    pcm.samples.assign(64, 1000);
    std::string error;
    if (!rb::WavCodec::WriteFile(made / "hit_1.wav", pcm, error)) rb::fuzz::Broken(error);
    // The same 64 samples are written again, now marked as two channels, so the bank holds files
    // of differing content.
    pcm.channels = 2;
    if (!rb::WavCodec::WriteFile(made / "music.wav", pcm, error)) rb::fuzz::Broken(error);
    return made;
  }();

  // The index must be in place before LoadFolder reads it. Writing truncates the file, so a short
  // input keeps no tail of a longer one before it.
  rb::fuzz::WriteBytes(folder / "index.json", rb::fuzz::Text(data, size));
  rb::ClipLibrary library;
  rb::ClipLibrary::LoadReport report = library.LoadFolder(folder);
  // An entry that is counted but not kept, such as a repeated name counted twice, would show up
  // here.
  if (static_cast<std::size_t>(report.loaded) != library.Size()) rb::fuzz::Broken("the count of loaded clips is wrong");
  for (const std::string& problem : report.problems)
    if (problem.find("index.json") == std::string::npos && problem.find(".wav") == std::string::npos &&
        problem.find("sound bank") == std::string::npos)
      rb::fuzz::Broken("a problem does not say where it is");
  return 0;
}
