// ReplayLibrary: the data folder's replays/: every finished match goes in, the newest kKeepRecent stay,
// and those the player keeps ("kept-" before the name) stay for good.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "replay/Replay.h"

namespace rb {

struct ReplayEntry {
  std::filesystem::path path;
  std::string name;  // the file name without the folder
  bool kept = false;
  std::uintmax_t bytes = 0;
};

class ReplayLibrary {
 public:
  static constexpr int kKeepRecent = 20;
  static constexpr const char* kKeptPrefix = "kept-";

  explicit ReplayLibrary(std::filesystem::path folder) : folder(std::move(folder)) {}
  const std::filesystem::path& Folder() const { return folder; }

  // Writes a new file (durably) and drops the oldest recent ones beyond kKeepRecent. The path, or
  // empty with `error` set.
  std::filesystem::path Save(const Replay& replay, std::string& error);
  // Newest first; kept ones and recent ones together.
  std::vector<ReplayEntry> List() const;
  std::vector<ReplayEntry> Kept() const;
  // Marks a replay kept (renames it); returns the new path, or empty with `error` set.
  std::filesystem::path Keep(const std::filesystem::path& file, std::string& error);
  static bool IsKept(const std::filesystem::path& file);

 private:
  void Prune();
  std::filesystem::path folder;
};

}  // namespace rb
