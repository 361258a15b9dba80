// GameReplays: the replay recorder and player as the game sets them up, and the command-line runs
// `--replay FILE` (headless) and `--replay FILE --verify`.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace rb {

class Engine;

// Every level scene records; finished recordings go to the data folder's replays/ when the store
// lives on disk. The bot is switched off while a replay plays (its input is in the replay).
void InstallReplays(Engine& engine);

// Exit codes of --verify: 0 the replay reproduces its match, 1 it diverges (the first second that
// differs is named), 2 the file is malformed or from another build.
inline constexpr int kReplayReproduces = 0;
inline constexpr int kReplayDiverges = 1;
inline constexpr int kReplayUnreadable = 2;

// Plays a replay file to its end as fast as the machine allows. With `verify` it compares the state
// hashes and returns the codes above; without, it then returns to the menu and returns 0 (2 for a bad
// file). `print` gets the result lines (stdout when empty).
// Starts playing in this engine: the file, or with an empty path the match being played (its
// recording ends now). False with `error` naming the file and the problem.
bool StartWatching(Engine& engine, const std::filesystem::path& file, std::string& error);

int RunReplayHeadless(Engine& engine, const std::string& file, bool verify,
                      std::function<void(const std::string&)> print = {});

}  // namespace rb
