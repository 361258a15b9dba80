// AnalyticsService: design events, kept in a local queue. The game talks to no network; the queue is
// a JSON-lines file in the state folder, analytics.jsonl, one event per line:
//   {"time": "2024-05-01T12:00:00.250Z", "session": "<hex>", "event": "test_event", "project": ...}
// It is rotated at 1 MB: the full file becomes analytics.1.jsonl (replacing an older one).
// The project ids and keys come from the settings file; none are built in. Without them analytics is
// off: it says so once at start-up and writes nothing, not even its folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Settings.h"

namespace rb {

class Log;

class AnalyticsService {
 public:
  static constexpr std::uintmax_t kRotateBytes = 1024 * 1024;
  static constexpr const char* kQueueFile = "analytics.jsonl";
  static constexpr const char* kRotatedFile = "analytics.1.jsonl";

  // The wall clock as an ISO 8601 UTC text; tests pass a fixed one.
  using Clock = std::function<std::string()>;

  // `stateDir` is the game's state folder ($XDG_STATE_HOME/ragbrawl), created on the first event;
  // empty for none (events are then dropped, said once). An empty `sessionId` draws one.
  AnalyticsService(Log& log, AnalyticsSettings settings, std::filesystem::path stateDir, std::string sessionId = {},
                   Clock clock = {});

  // Starts the service with its configuration. Later calls (a scene loaded again) change nothing.
  void Initialize();
  bool Initialized() const { return initialized; }
  bool Configured() const;

  // Queues one design event when configured (else drops it). Never throws; a write that fails is
  // reported once until one succeeds.
  void DesignEvent(std::string_view eventId);

  const std::string& SessionId() const { return session; }
  std::filesystem::path QueuePath() const;
  int QueuedCount() const { return queued; }  // events written by this service

  static std::string UtcNow();  // "2024-05-01T12:00:00.250Z"

 private:
  bool Append(const std::string& line, std::string& problem);

  Log& log;
  AnalyticsSettings settings;
  std::filesystem::path stateDir;
  std::string session;
  Clock clock;
  bool initialized = false;
  bool warnedNoFolder = false;
  bool failing = false;  // the last write failed and was reported
  int queued = 0;
};

}  // namespace rb
