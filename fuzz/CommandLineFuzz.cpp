// Fuzzes the command line (arguments separated by NUL bytes): every refusal is one line naming what
// was wrong, and nothing else escapes the parser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "content/LaunchOptions.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string_view text = rb::fuzz::Text(data, size);
  while (!text.empty()) {
    std::size_t end = text.find('\0');
    args.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  rb::LaunchOptions options;
  rb::ParseResult result = rb::ParseCommandLine(args, options);
  if (!result.ok) {
    if (result.error.empty()) rb::fuzz::Broken("a refused command line gives no reason");
    if (result.error.find('\n') != std::string::npos) rb::fuzz::Broken("a refusal takes more than one line");
    return 0;
  }
  if (options.width <= 0 || options.height <= 0) rb::fuzz::Broken("accepted a window side of 0 or less");
  if (options.matches < 1) rb::fuzz::Broken("accepted fewer than one match");
  if (options.frames && *options.frames < 0) rb::fuzz::Broken("accepted a negative frame count");
  return 0;
}
