// DataPaths: where the game keeps its saves, settings and queues, by the XDG base directory rules.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/DataFile.h"

namespace rb {

class Log;

// Reads an environment variable; tests pass their own so they never touch the process's.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

EnvLookup ProcessEnvironment();  // getenv

// The user's home: $HOME, else the password database; empty when neither knows.
std::filesystem::path HomeDir(const EnvLookup& env);

// $XDG_<kind>_HOME/ragbrawl, else ~/<fallback>/ragbrawl. A relative XDG value is ignored, as the
// XDG rules ask. Empty when no home is known either. Nothing is created.
std::filesystem::path DefaultDataDir(const EnvLookup& env);    // XDG_DATA_HOME, ~/.local/share
std::filesystem::path DefaultCacheDir(const EnvLookup& env);   // XDG_CACHE_HOME, ~/.cache
std::filesystem::path DefaultConfigDir(const EnvLookup& env);  // XDG_CONFIG_HOME, ~/.config
std::filesystem::path DefaultStateDir(const EnvLookup& env);   // XDG_STATE_HOME, ~/.local/state

// MakePrivateDirectories (0700 whatever the umask) is in engine/core/DataFile.h, for the engine's
// folders too.

// Creates `dir` with its parents when missing, as MakePrivateDirectories. On failure logs an error naming `what`, the
// folder and the reason, and returns false.
bool EnsureDirectory(Log& log, const std::filesystem::path& dir, std::string_view what);

// The folder for prefs.json and its lock: `--data-dir` when given (made absolute so messages name
// it fully), else DefaultDataDir. Created with its parents; nullopt (with an error logged) when it
// cannot be.
std::optional<std::filesystem::path> ResolveDataDir(Log& log, const std::optional<std::filesystem::path>& dataDirFlag,
                                                    const EnvLookup& env);

}  // namespace rb
