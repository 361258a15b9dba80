// Log: levelled game log with pluggable sinks (stderr, test capture, trace).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace rb {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);                  // "info", "warning", "error"
bool ParseLogLevel(std::string_view name, LogLevel& out);  // the names above

// One Log per Engine; services and behaviours reach it through the Engine.
// Lines are UTF-8 and passed to every sink in the order they were added.
class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view)>;

  Log();                   // starts with the stderr sink attached
  int AddSink(Sink sink);  // returns an id for RemoveSink
  void RemoveSink(int id);
  void SetStderrEnabled(bool enabled);    // tests and scenarios quieten stderr
  void SetStderrLevel(LogLevel minimum);  // --log-level: the least severe line stderr shows

  void Write(LogLevel level, std::string_view text);
  void Info(std::string_view text) { Write(LogLevel::Info, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }

  template <typename... A>
  void Infof(fmt::format_string<A...> f, A&&... a) {
    Info(fmt::format(f, std::forward<A>(a)...));
  }
  template <typename... A>
  void Warningf(fmt::format_string<A...> f, A&&... a) {
    Warning(fmt::format(f, std::forward<A>(a)...));
  }
  template <typename... A>
  void Errorf(fmt::format_string<A...> f, A&&... a) {
    Error(fmt::format(f, std::forward<A>(a)...));
  }

 private:
  struct Entry {
    int id;
    Sink sink;
  };
  std::vector<Entry> sinks;
  std::vector<Entry> writing;  // Write's copy of the sinks, kept so that a log line allocates nothing
  int nextId = 1;
  bool stderrEnabled = true;
  LogLevel stderrLevel = LogLevel::Info;
};

// Collects lines for tests: attach with CapturingSink capture(log);
class CapturingSink {
 public:
  explicit CapturingSink(Log& log);
  ~CapturingSink();
  CapturingSink(const CapturingSink&) = delete;
  CapturingSink& operator=(const CapturingSink&) = delete;

  struct Line {
    LogLevel level;
    std::string text;
  };
  const std::vector<Line>& Lines() const { return lines; }
  bool Contains(std::string_view substring) const;
  int Count(std::string_view substring) const;
  void Clear() { lines.clear(); }

 private:
  Log& log;
  int id;
  std::vector<Line> lines;
};

}  // namespace rb
