/*
 * Holds clips by name and fills itself from a folder's index. LoadFolder checks the index as a
 * whole first and returns early if it cannot be read, parsed or used as an array. After that each
 * entry is checked alone, and one that fails adds a problem and is skipped. Clips that load go
 * through Add, the same way in as clips built in memory.
 */
#include "engine/audio/ClipLibrary.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/DataFile.h"

namespace rb {
ClipLibrary::LoadReport ClipLibrary::LoadFolder(const std::filesystem::path& folder) {
  LoadReport report;
  const std::filesystem::path indexPath = folder / "index.json";
  const std::string where = indexPath.string();
  // Never an exception out of here: a folder, a FIFO or a broken file named index.json is a problem.
  DataFileRead read = ReadDataFile(indexPath);
  if (!read.Ok()) {
    report.problems.push_back(
        fmt::format("sound bank {}: cannot be opened ({})", where,
                    read.status == DataFileRead::Status::Missing ? std::string("it does not exist") : read.problem));
    return report;
  }
  nlohmann::json index;
  JsonParseError error;
  if (!ParseJson(read.text, index, error)) {
    report.problems.push_back(fmt::format("sound bank {}: not valid JSON (line {}, column {}: {})", where, error.line,
                                          error.column, error.message));
    return report;
  }
  if (!index.is_array()) {
    report.problems.push_back(fmt::format("sound bank {}: expected an array of clip entries", where));
    return report;
  }
  std::set<std::string> seen;
  for (std::size_t i = 0; i < index.size(); ++i) {
    const nlohmann::json& entry = index[i];
    auto bad = [&](std::string_view what) {
      // Entry numbers in these messages count from 0.
      report.problems.push_back(fmt::format("sound bank {}: entry {}: {}", where, i, what));
    };
    if (!entry.is_object()) {
      bad("expected an object");
      continue;
    }
    auto name = entry.find("name");
    auto file = entry.find("file");
    if (name == entry.end() || !name->is_string() || name->get<std::string>().empty()) {
      bad("\"name\" must be a non-empty string");
      continue;
    }
    if (file == entry.end() || !file->is_string()) {
      bad(fmt::format("\"file\" of '{}' must be a string", name->get<std::string>()));
      continue;
    }
    std::string clipName = name->get<std::string>();
    std::filesystem::path relative = file->get<std::string>();
    // Checked before the join below, because joining an absolute path to a folder drops the
    // folder.
    if (!IsInsideFolder(relative)) {
      bad(fmt::format("\"file\" of '{}' must name a file inside the bank folder, not '{}'", clipName,
                      relative.string()));
      continue;
    }
    // Covers only names within this index; a clip already in the library from an earlier load is
    // replaced by Add.
    if (!seen.insert(clipName).second) {
      bad(fmt::format("'{}' is listed twice; the first entry is kept", clipName));
      continue;
    }
    std::string error;
    ClipRef clip = AudioClip::Load(folder / relative, clipName, error);
    if (!clip) {
      report.problems.push_back("sound bank " + error);
      continue;
    }
    Add(std::move(clip));
    ++report.loaded;
  }
  return report;
}

void ClipLibrary::Add(ClipRef clip) {
  // Null clips are kept out, so a null from Find means the name is unknown.
  if (!clip) return;
  std::string name = clip->Name();
  clips[name] = std::move(clip);
}

ClipRef ClipLibrary::Find(std::string_view name) const {
  // The map's transparent comparison lets a string_view be looked up without building a string.
  auto it = clips.find(name);
  return it == clips.end() ? nullptr : it->second;
}

std::vector<ClipRef> ClipLibrary::Numbered(std::string_view stem) const {
  std::vector<ClipRef> out;
  // With hit_1, hit_2 and hit_4 in the library, the stem "hit" gives the first two. Numbers start
  // at 1 and have no leading zeros.
  for (int i = 1;; ++i) {
    ClipRef clip = Find(fmt::format("{}_{}", stem, i));
    if (!clip) break;
    out.push_back(std::move(clip));
  }
  return out;
}

std::vector<std::string> ClipLibrary::Names() const {
  std::vector<std::string> out;
  out.reserve(clips.size());
  for (const auto& [name, clip] : clips) out.push_back(name);
  return out;
}

}  // namespace rb
