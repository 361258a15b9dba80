// Trace: JSON lines of what a run did (log lines, scene loads, prefs, sounds, deaths, expects, snapshots).
#pragma once

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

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
  bool Enabled() const { return file != nullptr || keepInMemory || !listeners.empty(); }
  // Tests read records back without a file. A long run should not: every record stays.
  void KeepInMemory(bool keep) { keepInMemory = keep; }
  const std::vector<nlohmann::json>& Records() const { return records; }
  // Sees every record as it is made, so that a scenario can keep counts instead of the records.
  using Listener = std::function<void(const nlohmann::json& record)>;
  void AddListener(Listener listener) { listeners.push_back(std::move(listener)); }

  // Adds frame, time and type to `fields` and writes one line.
  void Record(const char* type, nlohmann::json fields = nlohmann::json::object());

 private:
  const Time& time;
  std::FILE* file = nullptr;
  bool keepInMemory = false;
  std::vector<nlohmann::json> records;
  std::vector<Listener> listeners;
};

}  // namespace rb
