// DurableFile: the one way the game replaces a file it owns (the save, the settings, replays), so that
// a crash or power cut at any moment leaves either the old or the new content, never a torn one, and
// two games writing at once never share a half-written file:
//   - a temp file of a unique name beside the file (NAME.tmp-XXXXXX, made O_EXCL, mode 0600), written
//     and synced, then renamed over the file and the folder synced so the rename itself lasts;
//   - a file that is a symbolic link is written through to its final target (the temp file goes beside
//     the target, since a rename cannot cross file systems), so the link survives;
//   - temp files a killed writer left behind are cleared at the next write.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace rb {

inline constexpr const char* kDurableTempSuffix = ".tmp";  // then "-XXXXXX"; the old fixed name had none

struct DurableWriteOptions {
  bool createFolder = false;  // make the folder (and its parents) when it is missing
  // The caller holds the folder's lock, so no other writer can be busy: every stale temp file of this
  // name goes. Otherwise only those older than kStaleTempAge, which no live write takes so long over.
  bool soleWriter = false;
  // False: a file already there is left alone and the write reports AlreadyThere (the temp is removed),
  // so that two writers choosing the same new name both keep their content under different names.
  bool replace = true;
};

inline constexpr std::chrono::minutes kStaleTempAge{10};

enum class DurableWriteStatus { Written, AlreadyThere, Failed };

// `reason` says which step failed and why. A failure before the rename leaves the old file untouched
// and no temp file behind; a failed folder sync (after the rename) is reported too, as the new content
// may not survive a power cut.
DurableWriteStatus WriteFileDurably(const std::filesystem::path& path, std::string_view text,
                                    const DurableWriteOptions& options, std::string& reason);

// The settings' form: creates the folder, replaces the file. True when written.
bool WriteFileDurably(const std::filesystem::path& path, std::string_view text, std::string& reason);

// Where a write to `path` really lands: the end of its chain of links (at most 40), else `path`.
std::filesystem::path DurableWriteTarget(const std::filesystem::path& path);

// Removes the temp files of `name` (or, with an empty name, of any file) in `folder` that a killed writer
// left: regular files only, never folders; with `minAge`, only those not modified for that long.
void ClearStaleDurableTemps(const std::filesystem::path& folder, std::string_view name, std::chrono::seconds minAge);

}  // namespace rb
