// DataFile: the one safe way the game reads a file it did not write itself this session (saves,
// settings, scenarios, locale tables, clips, content, the sound bank) and parses its JSON.
//
// A data file may be anything a player, a tool or an attacker left there: a FIFO that never ends,
// a link to /dev/zero, a folder, a document nested a million deep. Reading never blocks, accepts
// only regular files, and stops at a size cap; parsing refuses deep nesting before nlohmann builds
// a tree whose printing or comparison would overflow the stack; messages quote at most a short
// excerpt, never a whole document.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

namespace rb {

inline constexpr std::size_t kMaxDataFileBytes = 8u * 1024u * 1024u;  // far above any file the game ships
inline constexpr int kMaxJsonDepth = 64;                              // the deepest shipped file nests 6

struct DataFileRead {
  enum class Status {
    Ok,        // `text` holds the whole file
    Missing,   // no such file (or a parent is not a folder): nothing to lose
    Unusable,  // there is something, but not a readable regular file within the cap; `problem` says why
  };
  Status status = Status::Missing;
  std::string text;
  std::string problem;  // "it is not a regular file", "it is larger than 8 MB", "it could not be read: ..."

  bool Ok() const { return status == Status::Ok; }
};

// Opens without blocking (O_NONBLOCK, so a FIFO cannot hang the start), follows links, accepts only
// a regular file and reads at most `maxBytes`.
DataFileRead ReadDataFile(const std::filesystem::path& file, std::size_t maxBytes = kMaxDataFileBytes);

struct JsonParseError {
  std::size_t byte = 0;  // 0-based offset of the fault
  int line = 1;          // 1-based
  int column = 1;
  std::string message;  // short: what is wrong, without nlohmann's prefix or position
};

// Parses one JSON document nested at most `maxDepth` arrays and objects deep. Never throws.
bool ParseJson(std::string_view text, nlohmann::json& out, JsonParseError& error, int maxDepth = kMaxJsonDepth);

// Reads and parses in one go; `problem` is one phrase for a message after the file's name:
// "cannot be read (it is not a regular file)", "not valid JSON at line 3, column 7: ...".
bool ReadJsonFile(const std::filesystem::path& file, nlohmann::json& out, std::string& problem,
                  std::size_t maxBytes = kMaxDataFileBytes);

// Whether `relative` names something inside the folder it is relative to: not empty, not absolute,
// no "..". Data files that name other files (the sound bank, the locale index) go through this.
bool IsInsideFolder(const std::filesystem::path& relative);

// Creates `dir` and each missing parent with mode 0700 whatever the umask (the XDG rules), syncing
// each new folder into its parent. Existing folders are left as they are. Every folder the game makes
// for itself (data, state, cache, config, replays) goes through this.
bool MakePrivateDirectories(const std::filesystem::path& dir, std::error_code& error);

// A name or text taken from outside (a key, a scene, a flag) as a message quotes it: control characters
// escaped (\n, \t, \xNN), so that a message stays one line and nothing reaches a terminal raw, and at
// most `maxChars` bytes of it, then "…". The caller adds the quotes.
std::string ShownText(std::string_view text, std::size_t maxChars = 60);

// A bounded picture of `value` for a message: its compact JSON text (as dump() gives it) when short,
// else its start and "…". Safe on any tree, however large.
std::string JsonExcerpt(const nlohmann::json& value, std::size_t maxChars = 200);

}  // namespace rb
