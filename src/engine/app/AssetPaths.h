// AssetPaths: finds the game's data: the assets folder (--assets, then $RAGBRAWL_ASSETS, then the
// installed data folder, then the source tree of a build-tree run) and the generated sound bank.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rb {

// Where the data of an installed game sits relative to its program's folder; fixed at build time from
// the install layout (for instance ../share/games/ragbrawl).
extern const char* const kDataFromProgram;

struct AssetSearch {
  std::optional<std::string> flag;   // --assets DIR
  std::optional<std::string> env;    // $RAGBRAWL_ASSETS
  std::filesystem::path installed;   // InstalledDataDir: holds assets/ when installed
  std::filesystem::path sourceTree;  // BuildTreeSource: empty for an installed game
};

// The first candidate that is a folder. An explicit flag or variable that names no folder is an error,
// so a typo never silently falls through to another copy, and so is a flag naming a folder without
// manifest.json. `error` lists what was tried.
std::optional<std::filesystem::path> FindAssets(const AssetSearch& search, std::string& error);
std::filesystem::path ExecutablePath();

// The installed data folder for a program at `executable`: its folder joined with `fromProgram`.
std::filesystem::path InstalledDataDir(const std::filesystem::path& executable,
                                       const std::filesystem::path& fromProgram = kDataFromProgram);

// The source tree a build-tree program was built from, named by the marker file the build writes beside
// it ("ragbrawl.source-tree"); empty when there is none, as for every installed program.
std::filesystem::path BuildTreeSource(const std::filesystem::path& executable);

// The generated sound bank: $RAGBRAWL_SOUNDBANK, then soundbank/ beside the program (a build tree),
// then soundbank/ in the installed data folder.
std::optional<std::filesystem::path> FindSoundBank(const std::filesystem::path& executable,
                                                   const std::filesystem::path& installed);

}  // namespace rb
