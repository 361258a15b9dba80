#include "replay/ReplayLibrary.h"

#include <fmt/format.h>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>

#include "engine/core/DataFile.h"
#include "replay/ReplayFile.h"

namespace rb {

namespace {

// "20261225-071203-481-Game_2": sorts by time, and says which arena.
std::string NewName(const std::string& scene) {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::string safe;
  for (char c : scene) safe += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return fmt::format("{}-{:03}-{}", stamp, ms, safe);
}

// The part that orders replays: the name without the kept prefix.
std::string SortKey(const std::string& name) {
  std::string prefix = ReplayLibrary::kKeptPrefix;
  return name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
}

}  // namespace

bool ReplayLibrary::IsKept(const std::filesystem::path& file) {
  return file.filename().string().rfind(kKeptPrefix, 0) == 0;
}

std::filesystem::path ReplayLibrary::Save(const Replay& replay, std::string& error) {
  std::error_code ec;
  if (!MakePrivateDirectories(folder, ec)) {
    error = "cannot make the replay folder '" + folder.string() + "': " + ec.message();
    return {};
  }
  std::string base = NewName(replay.scene);
  std::filesystem::path path = folder / (base + ReplayFile::kExtension);
  // The name is taken only by the rename itself, so two games saving in the same second both keep
  // their replay: the later one finds the name taken and moves on to the next number.
  for (int n = 2;; ++n) {
    DurableWriteStatus written = ReplayFile::WriteNew(path, replay, error);
    if (written == DurableWriteStatus::Written) break;
    if (written == DurableWriteStatus::Failed || n > kKeepRecent * 100) return {};
    path = folder / fmt::format("{}-{}{}", base, n, ReplayFile::kExtension);
  }
  error.clear();
  Prune();
  return path;
}

std::vector<ReplayEntry> ReplayLibrary::List() const {
  std::vector<ReplayEntry> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto& p = it->path();
    if (p.extension() != ReplayFile::kExtension || !it->is_regular_file(ec)) continue;
    ReplayEntry e;
    e.path = p;
    e.name = p.filename().string();
    e.kept = IsKept(p);
    e.bytes = it->file_size(ec);
    out.push_back(std::move(e));
  }
  std::sort(out.begin(), out.end(),
            [](const ReplayEntry& a, const ReplayEntry& b) { return SortKey(a.name) > SortKey(b.name); });
  return out;
}

std::vector<ReplayEntry> ReplayLibrary::Kept() const {
  std::vector<ReplayEntry> all = List();
  std::erase_if(all, [](const ReplayEntry& e) { return !e.kept; });
  return all;
}

std::filesystem::path ReplayLibrary::Keep(const std::filesystem::path& file, std::string& error) {
  if (IsKept(file)) return file;
  std::filesystem::path target = file.parent_path() / (std::string(kKeptPrefix) + file.filename().string());
  std::error_code ec;
  std::filesystem::rename(file, target, ec);
  if (ec) {
    error = "cannot keep '" + file.string() + "': " + ec.message();
    return {};
  }
  return target;
}

void ReplayLibrary::Prune() {
  // Temp files of a game killed while saving, once they are too old to be another game's save at work.
  ClearStaleDurableTemps(folder, "", std::chrono::duration_cast<std::chrono::seconds>(kStaleTempAge));
  std::vector<ReplayEntry> all = List();
  int recent = 0;
  for (const ReplayEntry& e : all) {
    if (e.kept) continue;
    if (++recent > kKeepRecent) {
      std::error_code ec;
      std::filesystem::remove(e.path, ec);
    }
  }
}

}  // namespace rb
