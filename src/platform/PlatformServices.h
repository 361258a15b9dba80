// PlatformServices: creates every platform service for an Engine and provides it in engine.GetServices():
// Settings (the live SettingsStore, and its current Settings), FileLock (the data folder's), PrefsStore, AdService (a
// SimulatedAdService, also provided and run as itself), TimeScaleService, AudioService, DeviceInfo, LanguageService,
// LocalizationCatalog (also as the UI's TextLocalizer) and AnalyticsService; then registers the `pref` console
// commands. The store's sets, saves and delete-alls go into the engine's trace.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/DataPaths.h"
#include "platform/Settings.h"

namespace rb {

class Engine;

// What the command line says about the platform; an empty or missing field follows the settings file.
struct PlatformOptions {
  bool touch = false;                            // --touch (or the settings' "touch")
  std::string language;                          // --language NAME
  std::string ads;                               // --ads POLICY
  std::optional<std::filesystem::path> dataDir;  // --data-dir DIR
  std::filesystem::path assets;                  // the assets folder; locale/ holds the tables
  bool inMemoryPrefs = false;                    // tests and tools: no data folder, no lock, no disk
  std::filesystem::path settingsFile;            // where settings changes are written; empty keeps them in memory
  EnvLookup env = ProcessEnvironment();
};

struct PlatformStartup {
  bool ok = true;
  int exitCode = 0;                // 1 when the game must not start, 2 for a --data-dir that cannot be made
  std::string error;               // one line naming the folder and the reason
  std::filesystem::path stateDir;  // the log file's and analytics queue's folder; empty: nothing on disk
};

// The analytics queue goes to $XDG_STATE_HOME/ragbrawl, or beside the saves when --data-dir is given,
// so an isolated run (tests, scenarios) writes nothing into the player's own folders.
// Fails (exit code 1) when the data folder cannot be made or another running game holds it.
PlatformStartup InstallPlatformServices(Engine& engine, const PlatformOptions& options, const Settings& settings);

}  // namespace rb
