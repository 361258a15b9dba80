// Synthesises the game's sound bank: soundbank OUTDIR
#include <cstdio>
#include <exception>
#include <string>

#include "SoundBank.h"

namespace {

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: soundbank OUTDIR\n"
               "Writes OUTDIR/<name>.wav (16-bit PCM mono, 22050 Hz) for every clip and OUTDIR/index.json.\n");
}

}  // namespace

// Exit codes are 0 for success or help, 1 when generating or writing fails and 2 for bad
// arguments.
int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    PrintUsage(stdout);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "soundbank: expected exactly one argument, the output folder; got %d\n", argc - 1);
    PrintUsage(stderr);
    return 2;
  }
  const std::string outDir = argv[1];
  // The length test lets a lone "-" through as a folder name.
  if (outDir.size() > 1 && outDir[0] == '-') {
    std::fprintf(stderr, "soundbank: unknown flag '%s'\n", outDir.c_str());
    PrintUsage(stderr);
    return 2;
  }
  try {
    // GenerateAll finishes before Write begins, so an exception while rendering leaves the output
    // folder untouched.
    rb::soundbank::SoundBank::Write(rb::soundbank::SoundBank::GenerateAll(), outDir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "soundbank: %s\n", e.what());
    return 1;
  }
  return 0;
}
