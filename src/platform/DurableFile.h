// DurableFile: replaces a small file so that a crash or power cut at any moment leaves either the old or
// the new content, never a torn one: a temp file beside it, written, synced, renamed over, then the folder
// synced so the rename itself lasts.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace rb {

inline constexpr const char* kDurableTempSuffix = ".tmp";

// Creates the folder when it is missing. False with `reason` saying which step failed and why; a failure
// before the rename leaves the old file untouched and no temp file behind.
bool WriteFileDurably(const std::filesystem::path& path, std::string_view text, std::string& reason);

}  // namespace rb
