/*
 * Keeps two copies of the settings, one as the file holds it and one as the run uses it. A
 * player's change is checked on the file's copy first, then applied to the running one, written
 * and announced. A flag touches the running copy alone, which keeps it out of the file.
 */
#include "platform/SettingsStore.h"

#include "engine/core/Log.h"
#include "platform/DurableFile.h"

namespace rb {

// `current` copies `saved`, so `saved` must stay declared before it.
SettingsStore::SettingsStore(Log& l, std::filesystem::path f, Settings loaded)
    : log(l), file(std::move(f)), saved(std::move(loaded)), current(std::make_shared<Settings>(saved)) {}

void SettingsStore::OverrideForRun(std::string_view key, const nlohmann::json& value, std::string_view flag) {
  std::string error;
  if (!current->Set(key, value, error)) {
    log.Warningf("{}: {}; using the settings' {}", flag, error, current->Text(key));
    return;
  }
  overrides[std::string(key)] = value;
}

bool SettingsStore::Set(std::string_view key, const nlohmann::json& value, std::string& error) {
  // A refused value returns here with both copies, the key's flag and the file unchanged.
  if (!saved.Set(key, value, error)) return false;
  std::string ignored;
  current->Set(key, value, ignored);
  if (auto it = overrides.find(key); it != overrides.end()) overrides.erase(it);
  Write();
  // Announced even when the write failed, since the change already holds for this run.
  Announce(key);
  return true;
}

void SettingsStore::Announce(std::string_view key) {
  // A listener may add or remove listeners; walk a copy.
  auto calls = listeners;
  for (auto& [id, call] : calls) call(key);
}

bool SettingsStore::Write() {
  if (file.empty()) {
    ++writeCount;
    return true;
  }
  std::string reason;
  std::string text = saved.ToJson().dump(2) + "\n";
  if (!WriteFileDurably(file, text, reason)) {
    log.Errorf("Settings file '{}' could not be written ({}); the change lasts for this run", file.string(), reason);
    return false;
  }
  ++writeCount;
  return true;
}

int SettingsStore::AddListener(Listener listener) {
  int id = nextListener++;
  listeners.emplace_back(id, std::move(listener));
  return id;
}

void SettingsStore::RemoveListener(int id) {
  std::erase_if(listeners, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace rb
