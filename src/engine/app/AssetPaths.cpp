/*
 * Derives data folders from the running program's path and picks the first usable candidate for
 * assets or sounds. An empty path means unknown: the functions that derive folders pass it on, and
 * the searches leave it out. File checks take an error_code, so an unreadable location counts as
 * absent instead of throwing.
 */
#include "engine/app/AssetPaths.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#ifndef RB_DATA_FROM_BIN
#define RB_DATA_FROM_BIN "../share/games/ragbrawl"
#endif

namespace rb {

namespace fs = std::filesystem;

const char* const kDataFromProgram = RB_DATA_FROM_BIN;

fs::path ExecutablePath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : p;
}

fs::path InstalledDataDir(const fs::path& executable, const fs::path& fromProgram) {
  if (executable.empty()) return {};
  // Purely textual: /opt/bin/game joined with ../share/games/ragbrawl gives
  // /opt/share/games/ragbrawl, whether or not that folder exists.
  return (executable.parent_path() / fromProgram).lexically_normal();
}

fs::path BuildTreeSource(const fs::path& executable) {
  if (executable.empty()) return {};
  std::ifstream marker(executable.parent_path() / "ragbrawl.source-tree");
  std::string line;
  // A missing, unreadable or blank-lined marker gives an empty path, which FindAssets skips.
  if (!marker || !std::getline(marker, line) || line.empty()) return {};
  return fs::path(line);
}

std::optional<fs::path> FindSoundBank(const fs::path& executable, const fs::path& installed) {
  std::error_code ec;
  std::vector<fs::path> candidates;
  if (const char* env = std::getenv("RAGBRAWL_SOUNDBANK")) candidates.emplace_back(env);
  if (!executable.empty()) candidates.push_back(executable.parent_path() / "soundbank");
  if (!installed.empty()) candidates.push_back(installed / "soundbank");
  // A folder counts only if it holds index.json; otherwise the search moves on, even from the one
  // the variable names.
  for (auto& c : candidates)
    if (fs::exists(c / "index.json", ec)) return c;
  return std::nullopt;
}

std::optional<fs::path> FindAssets(const AssetSearch& s, std::string& error) {
  std::error_code ec;
  if (s.flag) {
    if (!fs::is_directory(*s.flag, ec)) {
      error = "--assets " + *s.flag + ": no such folder";
      return std::nullopt;
    }
    // Every assets folder carries manifest.json; without it this is some other folder.
    if (!fs::is_regular_file(fs::path(*s.flag) / "manifest.json", ec)) {
      error = "--assets " + *s.flag + ": holds no game data (no manifest.json)";
      return std::nullopt;
    }
    return fs::path(*s.flag);
  }
  // A variable set to nothing counts as unset, so the search goes on to the installed folder.
  if (s.env && !s.env->empty()) {
    if (fs::is_directory(*s.env, ec)) return fs::path(*s.env);
    error = "RAGBRAWL_ASSETS=" + *s.env + ": no such folder";
    return std::nullopt;
  }
  // Collects only the folders really checked, so the final message leaves out sources that were
  // empty.
  std::vector<fs::path> tried;
  if (!s.installed.empty()) {
    fs::path installed = s.installed / "assets";
    tried.push_back(installed);
    if (fs::is_directory(installed, ec)) return installed;
  }
  if (!s.sourceTree.empty()) {
    fs::path src = s.sourceTree / "assets";
    tried.push_back(src);
    if (fs::is_directory(src, ec)) return src;
  }
  error = "cannot find the game's assets folder; tried";
  for (auto& t : tried) error += " " + t.string();
  error += "; pass --assets DIR or set RAGBRAWL_ASSETS";
  return std::nullopt;
}

}  // namespace rb
