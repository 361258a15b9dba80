// Fuzzes scenario files through the game's own validation (every step, condition and setting the
// game registers): any bytes are accepted or refused with a message, never a crash or an exception.
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/ContentScenario.h"
#include "engine/app/ScenarioInputSteps.h"
#include "engine/app/ScenarioRunner.h"
#include "engine/core/DataFile.h"
#include "engine/core/Engine.h"
#include "fuzz/FuzzSupport.h"
#include "platform/ScenarioPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static rb::Engine* engine = new rb::Engine(rb::EngineConfig{.logToStderr = false});
  nlohmann::json document;
  rb::JsonParseError parseError;
  if (!rb::ParseJson(rb::fuzz::Text(data, size), document, parseError)) {
    if (parseError.message.empty()) rb::fuzz::Broken("a bad document gives no reason");
    return 0;
  }
  rb::ScenarioRunner runner(*engine);
  rb::RegisterInputScenarioSteps(runner);
  rb::RegisterScenarioPlatform(runner);
  rb::RegisterContentScenario(runner);
  std::string error;
  if (!runner.Load(document, error) && error.empty()) rb::fuzz::Broken("a refused scenario gives no reason");
  if (error.size() > 2000) rb::fuzz::Broken("a refusal quotes far too much of the file");
  return 0;
}
