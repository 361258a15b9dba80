/*
 * Keeps the preferences in a map and mirrors them to one JSON file, which is read once, at
 * construction. Changes mark the content dirty, and important sets, saves and batch ends go
 * through a single write routine that clears the mark only on success, so a failed write is tried
 * again by the next request. While a batch is open the map changes at once, but the write and the
 * observer's events wait for the outermost batch to end. A newer file, or a bad one that cannot be
 * moved aside, makes the session read-only.
 */
#include "platform/PrefsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/core/DataFile.h"
#include "engine/core/Log.h"
#include "platform/DataPaths.h"
#include "platform/DurableFile.h"

namespace rb {

namespace {

// Reads errno, so call it before anything else that could change it.
std::string Reason() { return std::strerror(errno); }

// Local time to the second. Two files moved aside within the same second get the same stamp, and
// MoveAside separates them with a numeric suffix.
std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &local);
  return buffer;
}

}  // namespace

PrefsStore::PrefsStore(Log& l, std::filesystem::path dataDir) : log(l), file(dataDir / kFileName) {
  EnsureDirectory(log, dataDir, "data");
  // Load dereferences `file`, so only the constructor that sets a path may call it.
  Load();
}

PrefsStore::PrefsStore(Log& l) : log(l) {}

void PrefsStore::Load() {
  // A FIFO, a device or a huge file is named and moved aside like any unreadable save.
  DataFileRead read = ReadDataFile(*file, kMaxFileBytes);
  if (!read.Ok()) {
    if (read.status == DataFileRead::Status::Unusable) MoveAside(read.problem);
    return;  // no file yet: a first start
  }
  PrefsParseResult parsed = ParsePrefsDocument(read.text);
  switch (parsed.status) {
    case PrefsParseStatus::Ok:
      // The map now matches the disk, so dirty stays false and a Save right after loading writes
      // nothing.
      values = std::move(parsed.values);
      return;
    case PrefsParseStatus::NewerFormat:
      // The values stay empty, so getters return their defaults; a write would replace the newer
      // file with this session's content.
      readOnly = true;
      log.Errorf(
          "Preferences file '{}' has format {}, newer than this game's {}; it is left untouched and nothing will be "
          "saved this session",
          file->string(), parsed.format, kPrefsFormat);
      return;
    case PrefsParseStatus::Corrupt:
      MoveAside(parsed.error);
      return;
  }
}

// Has no effect on an in-memory store, because Write succeeds for a store without a file before it
// looks at readOnly.
void PrefsStore::RefuseWrites(std::string reason) {
  readOnly = true;
  readOnlyReason = std::move(reason);
}

void PrefsStore::MoveAside(const std::string& problem) {
  const std::string base = file->string() + ".corrupt-" + Timestamp();
  std::string failure;
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    // Never replace an earlier corrupt copy: it may be the only one of someone's progress.
    int moved = renameat2(AT_FDCWD, file->c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    // These errors can mean that the kernel or file system lacks RENAME_NOREPLACE. A plain rename
    // replaces an existing target silently, so the fallback looks for one first and goes on to the
    // next suffix if it finds it.
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
      std::error_code exists;
      if (std::filesystem::exists(target, exists)) continue;
      moved = rename(file->c_str(), target.c_str());
    }
    if (moved == 0) {
      log.Errorf("Preferences file '{}' is unusable ({}); moved it to '{}' and starting with empty preferences",
                 file->string(), problem, target);
      // dirty is still false here, so no new file is written until something changes the content.
      return;
    }
    if (errno == EEXIST) continue;
    failure = Reason();
    break;
  }
  // The reason is still empty only if all 1000 names were taken; other errors leave the loop with
  // a reason.
  if (failure.empty()) failure = "no free name";
  // Writing now would destroy the only copy, so this session keeps its changes in memory.
  readOnly = true;
  log.Errorf(
      "Preferences file '{}' is unusable ({}) and could not be moved aside ({}); it is left untouched and nothing "
      "will be saved this session",
      file->string(), problem, failure);
}

// The pointer leads into the map, so it must not be kept across DeleteAll, which frees the
// entries.
const PrefsValue* PrefsStore::Find(std::string_view key) const {
  auto found = values.find(key);
  return found == values.end() ? nullptr : &found->second;
}

bool PrefsStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

bool PrefsStore::GetBool(std::string_view key, bool defaultValue) const {
  const PrefsValue* value = Find(key);
  // get_if gives null for another type, so an int 1 stored under this key yields the default, not
  // true.
  const bool* typed = value ? std::get_if<bool>(value) : nullptr;
  return typed ? *typed : defaultValue;
}

std::int32_t PrefsStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
  const PrefsValue* value = Find(key);
  const std::int32_t* typed = value ? std::get_if<std::int32_t>(value) : nullptr;
  return typed ? *typed : defaultValue;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
  const PrefsValue* value = Find(key);
  const float* typed = value ? std::get_if<float>(value) : nullptr;
  return typed ? *typed : defaultValue;
}

std::string PrefsStore::GetString(std::string_view key, std::string_view defaultValue) const {
  const PrefsValue* value = Find(key);
  const std::string* typed = value ? std::get_if<std::string>(value) : nullptr;
  return typed ? *typed : std::string(defaultValue);
}

void PrefsStore::SetBool(std::string_view key, bool value, bool important) { Set(key, value, important); }

void PrefsStore::SetInt(std::string_view key, std::int32_t value, bool important) { Set(key, value, important); }

void PrefsStore::SetFloat(std::string_view key, float value, bool important) { Set(key, value, important); }

void PrefsStore::SetString(std::string_view key, std::string_view value, bool important) {
  Set(key, std::string(value), important);
}

void PrefsStore::Set(std::string_view key, PrefsValue value, bool important) {
  // The file is JSON, which holds only Unicode text; refusing here keeps every later write possible.
  if (!IsValidUtf8(key)) {
    log.Error("A preference key that is not valid UTF-8 was refused");
    return;
  }
  if (const auto* text = std::get_if<std::string>(&value); text && !IsValidUtf8(*text)) {
    log.Errorf("Preference '{}' was not stored: its text is not valid UTF-8", key);
    return;
  }
  auto found = values.find(key);
  if (found == values.end()) {
    // The value is copied here because the event below still needs it and takes it by move.
    values.emplace(std::string(key), value);
    dirty = true;
  } else if (!SamePrefsValue(found->second, value)) {
    found->second = value;
    dirty = true;
  }
  if (InBatch()) {
    batchWantsWrite = batchWantsWrite || important;
    batchEvents.push_back({PrefsEvent::Kind::Set, std::string(key), std::move(value), important});
    return;
  }
  // Testing dirty rather than whether this value changed lets an important set of an equal value
  // flush earlier unsaved changes. The event is sent even if nothing changed.
  bool written = important && dirty && Write();
  Notify({PrefsEvent::Kind::Set, std::string(key), std::move(value), written});
}

bool PrefsStore::Save() {
  if (InBatch()) {
    batchWantsWrite = true;
    batchEvents.push_back({PrefsEvent::Kind::Save, {}, {}, false});
    return true;
  }
  // A clean store already matches its file; rewriting it would only wear the disk.
  bool written = dirty && Write();
  Notify({PrefsEvent::Kind::Save, {}, {}, written});
  // True both after a successful write and when there was nothing to write.
  return !dirty;
}

void PrefsStore::DeleteAll() {
  values.clear();
  dirty = true;
  if (InBatch()) {
    // Does not ask for the batch's write: without a save or an important set in the same batch,
    // the cleared content stays unsaved.
    batchEvents.push_back({PrefsEvent::Kind::DeleteAll, {}, {}, false});
    return;
  }
  Notify({PrefsEvent::Kind::DeleteAll, {}, {}, false});
}

PrefsStore::Batch::Batch(PrefsStore* s) : store(s) {
  if (store) ++store->batchDepth;
}

PrefsStore::Batch::~Batch() {
  // The batch's write happens in this destructor, so the store must outlive the batch.
  if (store) store->EndBatch();
}

void PrefsStore::EndBatch() {
  if (--batchDepth > 0) return;
  // The write comes before any event goes out, because each event has to carry its outcome.
  const bool written = batchWantsWrite && dirty && Write();
  batchWantsWrite = false;
  // The queue is emptied before notifying, so an observer that sets a value or opens a batch does
  // not mix its events with these.
  std::vector<PrefsEvent> events = std::move(batchEvents);
  batchEvents.clear();
  for (PrefsEvent& event : events) {
    // Until now a Set's flag held `important`. If the write succeeds, an important set reports
    // true and a plain one false, although the same write stored both.
    if (event.kind == PrefsEvent::Kind::Set) event.written = event.written && written;
    if (event.kind == PrefsEvent::Kind::Save) event.written = written;
    Notify(event);
  }
}

bool PrefsStore::Write() {
  if (!file) {
    ++writeCount;
    dirty = false;
    return true;
  }
  if (readOnly) {
    if (!readOnlyReported) {
      log.Errorf("Preferences are read-only this session{}; changes are kept in memory and not written to '{}'",
                 readOnlyReason.empty() ? std::string() : " (" + readOnlyReason + ")", file->string());
      readOnlyReported = true;
    }
    return false;
  }
  std::string reason;
  std::string text;
  try {
    // Serializing throws on text that is not UTF-8. The reason set in the catch then skips the
    // file write, so the old file stays as it is.
    text = SerializePrefsDocument(values);
  } catch (const std::exception& e) {
    reason = std::string("encoding failed: ") + e.what();
  }
  // Only the holder of the folder's lock writes, so every stale temp file can go.
  if (reason.empty() &&
      WriteFileDurably(*file, text, DurableWriteOptions{.soleWriter = true}, reason) == DurableWriteStatus::Written) {
    ++writeCount;
    dirty = false;
    if (lastWriteFailed) log.Infof("Preferences saved to '{}' again", file->string());
    lastWriteFailed = false;
    return true;
  }
  log.Errorf("Could not save preferences to '{}': {}", file->string(), reason);
  // Staying dirty makes the next save or important set try again. Each failed try is logged,
  // unlike read-only refusals, which are logged once.
  dirty = true;
  lastWriteFailed = true;
  return false;
}

void PrefsStore::SetObserver(Observer o) { observer = std::move(o); }

void PrefsStore::Notify(const PrefsEvent& event) {
  // Calling an empty std::function would throw, so a detached observer is skipped.
  if (observer) observer(event);
}

nlohmann::json PrefsStore::Snapshot() const {
  nlohmann::json snapshot = nlohmann::json::object();
  for (const auto& [key, value] : values) snapshot[key] = TypedPrefsValueToJson(value);
  return snapshot;
}

std::vector<std::string> PrefsStore::LoadTyped(const nlohmann::json& prefs) {
  std::vector<std::string> problems;
  if (!prefs.is_object()) {
    problems.push_back("prefs must be an object of typed values such as {\"money\": {\"int\": 200}}, found " +
                       std::string(prefs.type_name()));
    return problems;
  }
  for (const auto& [key, typed] : prefs.items()) {
    PrefsValue value;
    std::string problem;
    if (!IsValidUtf8(key)) {
      problems.push_back("prefs: a key is not valid UTF-8");
    } else if (!TypedPrefsValueFromJson(typed, value, problem)) {
      problems.push_back("prefs \"" + ShownText(key) + "\": " + problem);
    } else {
      // Replaces an existing entry even if its type differs. Dirty is set without comparing, so
      // the next save writes the preset to disk even if it changed nothing.
      values.insert_or_assign(key, std::move(value));
      dirty = true;
    }
  }
  return problems;
}

}  // namespace rb
