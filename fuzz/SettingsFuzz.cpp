// Fuzzes the settings file: any bytes give settings without crashing, every key reads back, and what
// the game would write reads back to the same file.
#include <cstddef>
#include <cstdint>

#include "engine/core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static rb::Log* log = [] {
    auto* made = new rb::Log();
    made->SetStderrEnabled(false);
    return made;
  }();
  rb::Settings settings = rb::Settings::Parse(*log, rb::fuzz::Text(data, size), "settings.json");
  for (std::string_view key : rb::Settings::Keys()) {
    (void)settings.Text(key);
    std::string error;
    rb::Settings copy = settings;
    if (!copy.Set(key, settings.Get(key), error)) rb::fuzz::Broken("a key does not take its own value back");
  }
  std::string written = settings.ToJson().dump();
  rb::Settings reread = rb::Settings::Parse(*log, written, "settings.json");
  if (reread.ToJson().dump() != written) rb::fuzz::Broken("the written settings read back differently");
  return 0;
}
