// AssetPaths: finds the assets folder: --assets, then $RAGBRAWL_ASSETS, then the install location beside
// the executable, then the source tree of a build-tree run.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rb {

struct AssetSearch {
  std::optional<std::string> flag;     // --assets DIR
  std::optional<std::string> env;      // $RAGBRAWL_ASSETS
  std::filesystem::path executable;    // /proc/self/exe
  std::filesystem::path sourceTree;    // compiled in for build-tree runs
};

// The first candidate that is a folder. An explicit flag or variable that names no folder is an error,
// so a typo never silently falls through to another copy, and so is a flag naming a folder without
// manifest.json. `error` lists what was tried.
std::optional<std::filesystem::path> FindAssets(const AssetSearch& search, std::string& error);
std::filesystem::path ExecutablePath();
// The generated sound bank: beside the executable in a build tree, or share/ragbrawl/soundbank when installed.
std::optional<std::filesystem::path> FindSoundBank(const std::filesystem::path& executable,
                                                   const std::filesystem::path& sourceTree);

}  // namespace rb
