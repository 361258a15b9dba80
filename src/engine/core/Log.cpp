#include "engine/core/Log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace rb {

namespace {
// One shared stderr logger: spdlog's registry is process-wide, but it only formats, it holds no game state.
std::shared_ptr<spdlog::logger> StderrLogger() {
  static std::shared_ptr<spdlog::logger> logger = [] {
    auto l = spdlog::stderr_color_mt("ragbrawl");
    l->set_pattern("[%l] %v");
    return l;
  }();
  return logger;
}
}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

bool ParseLogLevel(std::string_view name, LogLevel& out) {
  for (LogLevel level : {LogLevel::Info, LogLevel::Warning, LogLevel::Error})
    if (name == LogLevelName(level)) {
      out = level;
      return true;
    }
  return false;
}

Log::Log() = default;

int Log::AddSink(Sink sink) {
  int id = nextId++;
  sinks.push_back({id, std::move(sink)});
  return id;
}

void Log::RemoveSink(int id) {
  std::erase_if(sinks, [id](const Entry& e) { return e.id == id; });
}

void Log::SetStderrEnabled(bool enabled) { stderrEnabled = enabled; }
void Log::SetStderrLevel(LogLevel minimum) { stderrLevel = minimum; }

void Log::Write(LogLevel level, std::string_view text) {
  if (stderrEnabled && static_cast<int>(level) >= static_cast<int>(stderrLevel)) {
    auto l = StderrLogger();
    switch (level) {
      case LogLevel::Info:
        l->info("{}", text);
        break;
      case LogLevel::Warning:
        l->warn("{}", text);
        break;
      case LogLevel::Error:
        l->error("{}", text);
        break;
    }
  }
  if (sinks.empty()) return;
  // Copy: a sink may add or remove sinks while we iterate. The copy's memory is kept between lines,
  // taken while in use, so that a line written from inside a sink gets a fresh one.
  std::vector<Entry> current = std::move(writing);
  current.assign(sinks.begin(), sinks.end());
  for (auto& e : current) e.sink(level, text);
  current.clear();
  writing = std::move(current);
}

CapturingSink::CapturingSink(Log& l) : log(l) {
  id = log.AddSink([this](LogLevel level, std::string_view text) { lines.push_back({level, std::string(text)}); });
}

CapturingSink::~CapturingSink() { log.RemoveSink(id); }

bool CapturingSink::Contains(std::string_view s) const { return Count(s) > 0; }

int CapturingSink::Count(std::string_view s) const {
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [s](const Line& l) { return l.text.find(s) != std::string::npos; }));
}

}  // namespace rb
