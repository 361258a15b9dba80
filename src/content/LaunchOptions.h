// LaunchOptions: what the command line asked for, and its parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace rb {

struct LaunchOptions {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool window = false;             // --window: a scenario or autoplay run shows its window
  std::optional<bool> fullscreen;  // --fullscreen / --windowed
  int width = 1280;
  int height = 720;
  bool sizeGiven = false;  // --size was on the command line; otherwise the settings' window size
  bool touch = false;
  std::string language;
  std::string dataDir;
  std::optional<std::uint64_t> seed;
  std::string ads;
  std::optional<int> quality;
  std::string scene;
  std::string assets;
  std::optional<long long> frames;
  std::string scenario;
  std::string trace;
  bool autoplay = false;
  int matches = 1;
  std::string screenshot;
  std::string replay;                  // --replay FILE
  bool verify = false;                 // --verify: check the replay headless, exit 0, 1 or 2
  LogLevel logLevel = LogLevel::Info;  // --log-level: the least severe line on stderr and in the log file
};

struct ParseResult {
  bool ok = true;
  std::string error;  // one line naming the flag
};

ParseResult ParseCommandLine(const std::vector<std::string>& args, LaunchOptions& out);
// Flags, environment, files and exit codes. `logFolder` is where this user's log file goes by default
// (shown as is; empty leaves it out).
std::string CommandLineHelp(const std::string& logFolder = {});

}  // namespace rb
