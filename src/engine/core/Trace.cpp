/*
 * Builds one JSON object per event, stamped with the frame and game time, and passes it to the
 * open file, the listeners and the in-memory list. With none of these present, Record returns
 * before building anything. Opening a file closes the previous one first.
 */
#include "engine/core/Trace.h"

#include <cerrno>
#include <cstring>

#include "engine/core/Time.h"

namespace rb {

Trace::~Trace() { Close(); }

bool Trace::Open(const std::string& path, std::string& error) {
  Close();
  file = std::fopen(path.c_str(), "w");
  if (!file) {
    error = "cannot write the trace " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void Trace::Close() {
  if (file) std::fclose(file);
  file = nullptr;
}

void Trace::Record(const char* type, nlohmann::json fields) {
  if (!Enabled()) return;
  nlohmann::json line = nlohmann::json::object();
  line["frame"] = time.FrameCount();
  line["time"] = time.GameTime();
  line["type"] = type;
  // Copied after the stamps, so a field called frame, time or type replaces the stamped value.
  for (auto& [k, v] : fields.items()) line[k] = v;
  if (file) {
    // The replace handler substitutes invalid UTF-8, where the default one would throw.
    std::string s = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    s += '\n';
    std::fwrite(s.data(), 1, s.size(), file);
    std::fflush(file);  // a crashed run still leaves its trace
  }
  for (const Listener& listener : listeners) listener(line);
  if (keepInMemory) records.push_back(std::move(line));
}

}  // namespace rb
