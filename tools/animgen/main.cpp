// rb_animgen OUTDIR: writes the fighter's clips and controller into OUTDIR (normally assets/anim).
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "animgen/FighterMoves.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rb_animgen OUTDIR\n");
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::error_code ec;
  // The error code keeps this call from throwing; a directory that could not be made shows up
  // below, when the file fails to open.
  std::filesystem::create_directories(dir, ec);
  for (const auto& [name, text] : rb::animgen::FighterAnimationFiles()) {
    // Binary mode keeps the line ends as generated on every platform.
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
      std::fprintf(stderr, "rb_animgen: cannot write %s\n", (dir / name).string().c_str());
      return 1;
    }
  }
  return 0;
}
