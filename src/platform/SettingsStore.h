// SettingsStore: the live settings of a run. It holds the file's content and this run's flags on top
// (a flag wins for its run and is never written), changes a key the same way for the Options screen and
// the console, writes the file durably after each change and tells its listeners which key changed.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Settings.h"

namespace rb {

class Log;

class SettingsStore {
 public:
  // An empty `file` keeps everything in memory (tests, runs without a config folder).
  SettingsStore(Log& log, std::filesystem::path file, Settings loaded);

  // What the game uses now: the file with this run's flags on top.
  const Settings& Current() const { return *current; }
  // The same object as a shared handle, for services that hand the settings out.
  std::shared_ptr<Settings> CurrentHandle() const { return current; }
  // What the file holds (and would be written).
  const Settings& Saved() const { return saved; }
  const std::filesystem::path& File() const { return file; }

  // A command-line flag's value for this run only. A bad value is logged naming `flag`, and ignored.
  void OverrideForRun(std::string_view key, const nlohmann::json& value, std::string_view flag);
  bool Overridden(std::string_view key) const { return overrides.count(std::string(key)) != 0; }

  // The player's change: checked as the file is, applied, written, announced. A change the player makes
  // ends that key's flag for the rest of the run. False with `error` set for an unknown key or a bad value.
  bool Set(std::string_view key, const nlohmann::json& value, std::string& error);

  // Writes the file now. False (logged) when the disk refused; the next change tries again.
  bool Write();
  int WriteCount() const { return writeCount; }

  // Called with the key after every change that took; returns an id for RemoveListener.
  using Listener = std::function<void(std::string_view key)>;
  // Tells the listeners of a change made elsewhere (the mouse sensitivity lives in the preference store).
  void Announce(std::string_view key);
  int AddListener(Listener listener);
  void RemoveListener(int id);

 private:
  Log& log;
  std::filesystem::path file;
  Settings saved;
  std::shared_ptr<Settings> current;
  std::map<std::string, nlohmann::json, std::less<>> overrides;
  std::vector<std::pair<int, Listener>> listeners;
  int nextListener = 1;
  int writeCount = 0;
};

}  // namespace rb
