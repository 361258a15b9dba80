// PrefsStore: the game's one persistent key-value store (money, level, owned items, settings).
//
// Sections: events for the trace · the store (operations, trace support, inspection).
//
// Everything lives in `dataDir/prefs.json` (see PrefsDocument.h for the shape). Writes replace the
// file atomically (a uniquely named temp file, fsync, rename, fsync of the folder), so a crash or
// power cut leaves either the old or the new content; a prefs.json that is a link is written through
// to its target. A file that cannot be read or parsed is moved aside, never
// overwritten; a file from a newer game is left alone and the store runs read-only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/PrefsDocument.h"

namespace rb {

class Log;

// What the trace records of each operation.
struct PrefsEvent {
  enum class Kind { Set, Save, DeleteAll };
  Kind kind = Kind::Set;
  std::string key;       // Set only
  PrefsValue value;      // Set only; PrefsValueTypeName gives its "valueType"
  bool written = false;  // Set and Save: whether this operation (or its batch) wrote the content to disk
};

class PrefsStore {
 public:
  using Observer = std::function<void(const PrefsEvent&)>;

  // Opens `dataDir/prefs.json`, creating the folder when missing. Problems are logged, never thrown.
  PrefsStore(Log& log, std::filesystem::path dataDir);
  // In memory: starts empty, and every write succeeds and is counted without touching the disk.
  explicit PrefsStore(Log& log);
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // --- Operations the game uses -----------------------------------------------------------------
  bool HasKey(std::string_view key) const;
  // A missing key, or one stored with another type, gives `defaultValue`.
  bool GetBool(std::string_view key, bool defaultValue) const;
  std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) const;
  float GetFloat(std::string_view key, float defaultValue) const;
  std::string GetString(std::string_view key, std::string_view defaultValue) const;

  // With `important`, a changed value is written to disk at once; an equal value writes nothing,
  // unless an earlier write failed or was deferred, in which case this one catches the disk up.
  // A key or string that is not valid UTF-8 is refused with an error and nothing changes.
  void SetBool(std::string_view key, bool value, bool important);
  void SetInt(std::string_view key, std::int32_t value, bool important);
  void SetFloat(std::string_view key, float value, bool important);
  void SetString(std::string_view key, std::string_view value, bool important);

  // Writes the whole content when it differs from the disk; with nothing changed it writes nothing.
  // Returns whether the disk now holds the working content. Inside a batch it only asks for the
  // batch's write and returns true.
  bool Save();
  // Clears the working content; the disk follows at the next Save or important set.
  void DeleteAll();

  // One player action that changes several keys (a purchase: the money and the owned list) must
  // reach the disk whole or not at all. While a Batch lives, important sets and saves only mark the
  // content for writing; when the outermost Batch ends, everything goes to disk in one atomic write,
  // and the batch's records reach the observer then, in the order they were made, each `written`
  // telling whether that write succeeded. Batches nest; a null store makes a batch that does nothing.
  class Batch {
   public:
    explicit Batch(PrefsStore* store);
    explicit Batch(PrefsStore& store) : Batch(&store) {}
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    PrefsStore* store;
  };
  bool InBatch() const { return batchDepth > 0; }

  // --- Trace and scenario support ----------------------------------------------------------------
  void SetObserver(Observer observer);  // one slot; an empty function detaches
  // The content typed as in a scenario: {"money": {"int": 200}}.
  nlohmann::json Snapshot() const;
  // Merges a scenario's `prefs` preset into the working content without writing or notifying.
  // Returns one problem per bad entry, each naming its key; good entries are still applied.
  std::vector<std::string> LoadTyped(const nlohmann::json& prefs);

  // --- Inspection ---------------------------------------------------------------------------------
  bool InMemory() const { return !file.has_value(); }
  bool ReadOnly() const { return readOnly; }
  // From now on nothing is written (the session plays on in memory); `reason` goes into the one
  // message the first refused write logs. For a folder whose lock could not be taken.
  void RefuseWrites(std::string reason);
  bool HasUnsavedChanges() const { return dirty; }
  int WriteCount() const { return writeCount; }  // writes that reached the disk (or memory)
  // dataDir/prefs.json; empty in memory.
  std::filesystem::path FilePath() const { return file.value_or(std::filesystem::path()); }

  static constexpr const char* kFileName = "prefs.json";
  // Writes go through WriteFileDurably: temp files are prefs.json.tmp-XXXXXX, each name unique, beside
  // the file (or its link's target).
  static constexpr std::size_t kMaxFileBytes = 4u * 1024u * 1024u;  // a real save is a few kilobytes

 private:
  const PrefsValue* Find(std::string_view key) const;
  void Set(std::string_view key, PrefsValue value, bool important);
  void Load();
  void MoveAside(const std::string& problem);
  bool Write();
  void Notify(const PrefsEvent& event);
  void EndBatch();

  Log& log;
  std::optional<std::filesystem::path> file;  // nullopt: in memory
  PrefsValues values;                         // the working content
  bool dirty = false;                         // the disk may differ from the working content
  bool readOnly = false;                      // never write: a newer or unmovable file is on disk
  std::string readOnlyReason;
  bool readOnlyReported = false;  // the first refused write says so, later ones are quiet
  bool lastWriteFailed = false;   // so the recovery can be logged once
  int writeCount = 0;
  Observer observer;
  int batchDepth = 0;
  bool batchWantsWrite = false;         // an important set or a save happened inside the batch
  std::vector<PrefsEvent> batchEvents;  // recorded at the batch's end; Set's `written` holds `important`
};

}  // namespace rb
