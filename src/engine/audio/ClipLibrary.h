// ClipLibrary: the clips the game can play, by name; loads a sound bank folder (index.json plus WAV files)
// or takes clips built in memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace rb {

class ClipLibrary {
 public:
  struct LoadReport {
    int loaded = 0;
    std::vector<std::string> problems;  // each names the file and, for the index, the entry and field
    bool Ok() const { return problems.empty(); }
  };

  // Reads <folder>/index.json, an array of {"name", "file", "seconds", "kind"}, and every WAV it lists.
  // A bad entry or file is reported and skipped; the rest still load.
  LoadReport LoadFolder(const std::filesystem::path& folder);

  void Add(ClipRef clip);                     // replaces a clip of the same name
  ClipRef Find(std::string_view name) const;  // null when unknown
  // stem_1, stem_2, ... up to the first missing number: the variants of one sound.
  std::vector<ClipRef> Numbered(std::string_view stem) const;
  std::vector<std::string> Names() const;  // sorted
  std::size_t Size() const { return clips.size(); }

 private:
  std::map<std::string, ClipRef, std::less<>> clips;
};

}  // namespace rb
