#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Dsp.h"

namespace rb::soundbank {

enum class ClipKind { Sfx, Music };

struct Clip {
  std::string name;
  ClipKind kind = ClipKind::Sfx;
  Buffer samples;

  double Seconds() const { return static_cast<double>(samples.size()) / kSampleRate; }
};

// Every clip the game plays, by the names the scenes refer to.
class SoundBank {
 public:
  static std::vector<std::string> Names();
  // Throws std::invalid_argument for a name the bank does not know.
  static Clip Generate(const std::string& name);
  static std::vector<Clip> GenerateAll();

  static std::string IndexJson(const std::vector<Clip>& clips);
  // Writes <dir>/<name>.wav for each clip, then index.json last, so an index on disk always
  // describes a complete bank. Throws std::runtime_error naming the path that failed.
  static void Write(const std::vector<Clip>& clips, const std::filesystem::path& dir);
};

const char* KindName(ClipKind kind);

}  // namespace rb::soundbank
