// Trace: JSON lines of what a run did (log lines, scene loads, prefs, sounds, deaths, expects, snapshots).
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

namespace rb {

class Time;

class Trace {
 public:
  explicit Trace(const Time& time) : time(time) {}
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  bool Open(const std::string& path, std::string& error);
  void Close();
  bool Enabled() const { return file != nullptr || keepInMemory; }
  // Tests read records back without a file.
  void KeepInMemory(bool keep) { keepInMemory = keep; }
  const std::vector<nlohmann::json>& Records() const { return records; }

  // Adds frame, time and type to `fields` and writes one line.
  void Record(const char* type, nlohmann::json fields = nlohmann::json::object());

 private:
  const Time& time;
  std::FILE* file = nullptr;
  bool keepInMemory = false;
  std::vector<nlohmann::json> records;
};

}  // namespace rb
