// LogFile: the log in a file, for players and bug reports. Each run starts a fresh ragbrawl.log and
// keeps the runs before it as ragbrawl.1.log and ragbrawl.2.log; a file that reaches kMaxBytes moves
// along the same way, so the folder never holds more than kKeptFiles * kMaxBytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace spdlog {
class logger;
}

namespace rb {

class LogFile {
 public:
  static constexpr const char* kFileName = "ragbrawl.log";
  static constexpr std::size_t kMaxBytes = 512 * 1024;
  static constexpr std::size_t kKeptFiles = 3;  // this run and the two before

  // Creates `dir` when missing, moves the earlier runs along and attaches a sink to `log` that writes
  // lines at `minimum` and above. `earlier` are lines logged before the file could open (start-up),
  // written first. Null with `error` set when the folder or the file cannot be made.
  static std::unique_ptr<LogFile> Open(Log& log, const std::filesystem::path& dir, LogLevel minimum,
                                       const std::vector<CapturingSink::Line>& earlier, std::string& error);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  const std::filesystem::path& Path() const { return path; }

 private:
  LogFile(Log& log, std::filesystem::path path, std::shared_ptr<spdlog::logger> logger, LogLevel minimum);
  void Write(LogLevel level, std::string_view text);
  void Fail(const std::string& problem);

  Log& log;
  std::filesystem::path path;
  std::shared_ptr<spdlog::logger> logger;
  LogLevel minimum;
  int sink = 0;
  bool failed = false;  // a write failed (disk full, folder gone): said once on stderr, then quiet
};

}  // namespace rb
