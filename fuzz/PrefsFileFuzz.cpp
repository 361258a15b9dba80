// Fuzzes the preference file parser: any bytes give a result without crashing, and a document it
// accepts writes out and reads back to the same values.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/PrefsDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  rb::PrefsParseResult parsed = rb::ParsePrefsDocument(text);
  if (parsed.status != rb::PrefsParseStatus::Ok) {
    if (!parsed.values.empty()) __builtin_trap();
    if (parsed.status == rb::PrefsParseStatus::Corrupt && parsed.error.empty()) __builtin_trap();
    return 0;
  }
  rb::PrefsParseResult reread = rb::ParsePrefsDocument(rb::SerializePrefsDocument(parsed.values));
  if (reread.status != rb::PrefsParseStatus::Ok || reread.values.size() != parsed.values.size()) __builtin_trap();
  for (const auto& [key, value] : parsed.values) {
    auto found = reread.values.find(key);
    if (found == reread.values.end()) __builtin_trap();
    // A NaN's payload is not kept, only that it is a NaN.
    bool bothNan = std::holds_alternative<float>(value) && std::holds_alternative<float>(found->second) &&
                   std::get<float>(value) != std::get<float>(value) &&
                   std::get<float>(found->second) != std::get<float>(found->second);
    if (!bothNan && !rb::SamePrefsValue(value, found->second)) __builtin_trap();
  }
  return 0;
}
