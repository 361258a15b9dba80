#include "platform/AnalyticsService.h"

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

namespace rb {

namespace {

std::string DrawSessionId() {
  std::random_device device;
  std::uint64_t high = (static_cast<std::uint64_t>(device()) << 32) | device();
  std::uint64_t low = (static_cast<std::uint64_t>(device()) << 32) | device();
  return fmt::format("{:016x}{:016x}", high, low);
}

}  // namespace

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
  std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::string problem;
  if (Append(line, problem)) {
    ++queued;
    failing = false;
    return;
  }
  if (!failing)
    log.Errorf("Analytics queue '{}': {}; the event \"{}\" is lost", QueuePath().string(), problem, eventId);
  failing = true;
}

bool AnalyticsService::Append(const std::string& line, std::string& problem) {
  std::error_code error;
  std::filesystem::create_directories(stateDir, error);
  if (error) {
    problem = "the folder could not be created: " + error.message();
    return false;
  }
  std::filesystem::path queue = QueuePath();
  std::uintmax_t size = std::filesystem::file_size(queue, error);
  if (!error && size > 0 && size + line.size() > kRotateBytes) {
    std::filesystem::rename(queue, stateDir / kRotatedFile, error);
    if (error) {
      problem = "rotating it to " + std::string(kRotatedFile) + " failed: " + error.message();
      return false;
    }
  }
  std::ofstream out(queue, std::ios::binary | std::ios::app);
  if (!out) {
    problem = std::string("it could not be opened: ") + std::strerror(errno);
    return false;
  }
  out << line;
  out.flush();
  if (!out) {
    problem = std::string("writing failed: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace rb
