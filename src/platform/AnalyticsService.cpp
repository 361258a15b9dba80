/*
 * Turns design events into JSON lines and appends them to a size-limited local queue file.
 * DesignEvent builds the record and reports failures; Append creates the folder, rotates the file
 * when needed and writes the line through a descriptor from OpenQueue. Initialize only logs what
 * is missing from the settings, since DesignEvent checks the configuration itself. An event that
 * cannot be written is dropped, not retried.
 */
#include "platform/AnalyticsService.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "platform/DataPaths.h"

namespace rb {

namespace {

// Four 32-bit draws make 128 bits; the zero padding keeps the id at 32 hex digits even when a half
// starts with zeros.
std::string DrawSessionId() {
  std::random_device device;
  std::uint64_t high = (static_cast<std::uint64_t>(device()) << 32) | device();
  std::uint64_t low = (static_cast<std::uint64_t>(device()) << 32) | device();
  return fmt::format("{:016x}{:016x}", high, low);
}

}  // namespace

// An empty clock is replaced by UtcNow, so DesignEvent can call it without a test.
AnalyticsService::AnalyticsService(Log& l, AnalyticsSettings s, std::filesystem::path dir, std::string sessionId,
                                   Clock c)
    : log(l),
      settings(std::move(s)),
      stateDir(std::move(dir)),
      session(sessionId.empty() ? DrawSessionId() : std::move(sessionId)),
      clock(c ? std::move(c) : Clock(UtcNow)) {}

std::string AnalyticsService::UtcNow() {
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Taken from the same instant as the seconds, so the two cannot disagree; 7 ms is printed as
  // ".007Z".
  auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return fmt::format("{}.{:03}Z", text, millis);
}

bool AnalyticsService::Configured() const { return !settings.projectId.empty() && !settings.apiKey.empty(); }

void AnalyticsService::Initialize() {
  if (initialized) return;
  initialized = true;
  if (!Configured()) {
    std::string missing = settings.projectId.empty() && settings.apiKey.empty()
                              ? "analytics.projectId and analytics.apiKey"
                          : settings.projectId.empty() ? "analytics.projectId"
                                                       : "analytics.apiKey";
    log.Infof("Analytics is not configured ({} missing in settings.json); analytics is off", missing);
  }
}

std::filesystem::path AnalyticsService::QueuePath() const {
  // Joining an empty folder with the file name would give a relative path, a queue in the working
  // directory.
  return stateDir.empty() ? std::filesystem::path() : stateDir / kQueueFile;
}

void AnalyticsService::DesignEvent(std::string_view eventId) {
  if (!Configured()) return;  // off: nothing is kept about a player who was never asked
  if (stateDir.empty()) {
    if (!warnedNoFolder) log.Warning("Analytics has no folder for its queue; events are dropped");
    warnedNoFolder = true;
    return;
  }
  nlohmann::json record{{"time", clock()}, {"session", session}, {"event", std::string(eventId)}};
  record["project"] = settings.projectId;
  if (!settings.environmentId.empty()) record["environment"] = settings.environmentId;
  // Compact output escapes line breaks inside strings, so one event stays on one line. Invalid
  // UTF-8 in an event id is replaced; the default handler would throw.
  std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::string problem;
  if (Append(line, problem)) {
    ++queued;
    failing = false;
    return;
  }
  // Only the first failure of a run is logged; a successful write clears the flag, so a later
  // failure is reported again.
  if (!failing)
    log.Errorf("Analytics queue '{}': {}; the event \"{}\" is lost", QueuePath().string(), problem, eventId);
  failing = true;
}

namespace {

// The queue, opened for appending without following a link (someone else's file must not grow
// with our events) and only when it is a plain file; -1 with `problem` set otherwise.
int OpenQueue(const std::filesystem::path& queue, std::string& problem) {
  // O_NONBLOCK keeps the open from hanging when the path is a pipe without a reader. O_CLOEXEC
  // keeps the descriptor out of programs the game starts, and 0600 leaves a new file to its owner
  // alone.
  int fd = open(queue.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    problem = errno == ELOOP ? std::string("it is a symbolic link, which the queue never follows")
                             : std::string("it could not be opened: ") + std::strerror(errno);
    return -1;
  }
  struct stat info {};
  // Asks the open descriptor, not the path, so the file checked is the one that will be written.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    problem = "it is not a regular file";
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool AnalyticsService::Append(const std::string& line, std::string& problem) {
  std::error_code error;
  if (!MakePrivateDirectories(stateDir, error)) {
    problem = "the folder could not be created: " + error.message();
    return false;
  }
  std::filesystem::path queue = QueuePath();
  int fd = OpenQueue(queue, problem);
  if (fd < 0) return false;
  struct stat info {};
  // Rotates before the limit would be passed: 1,048,500 bytes plus a 100-byte line exceeds
  // 1,048,576, while a 76-byte line still fits. An empty file is never rotated, so a line longer
  // than the limit is still written.
  if (fstat(fd, &info) == 0 && info.st_size > 0 &&
      static_cast<std::uintmax_t>(info.st_size) + line.size() > kRotateBytes) {
    close(fd);
    std::filesystem::rename(queue, stateDir / kRotatedFile, error);
    if (error) {
      problem = "rotating it to " + std::string(kRotatedFile) + " failed: " + error.message();
      return false;
    }
    // The old descriptor would have followed the renamed file, so the queue is opened again, which
    // creates a new one.
    fd = OpenQueue(queue, problem);
    if (fd < 0) return false;
  }
  std::string_view rest = line;
  while (!rest.empty()) {
    // write may take only part of the line or be interrupted by a signal; the loop goes on with
    // what is left.
    ssize_t put = write(fd, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      problem = std::string("writing failed: ") + std::strerror(errno);
      close(fd);
      return false;
    }
    rest.remove_prefix(static_cast<std::size_t>(put));
  }
  close(fd);
  return true;
}

}  // namespace rb
