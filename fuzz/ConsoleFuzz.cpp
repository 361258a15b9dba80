// Fuzzes console lines against commands of every argument shape: a line runs a command only with
// arguments that suit it (a handler reading an int or a float never meets text), and anything else
// is answered with a message, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "fuzz/FuzzSupport.h"

namespace {

rb::ConsoleResult ReadAll(const std::vector<rb::ConsoleArg>& shape, const rb::ConsoleArgs& args) {
  if (args.Count() > shape.size()) rb::fuzz::Broken("a handler got more arguments than it takes");
  for (std::size_t i = 0; i < args.Count(); ++i) {
    switch (shape[i].kind) {
      case rb::ArgKind::Int:
        (void)args.Int(i);
        break;
      case rb::ArgKind::Float:
        (void)args.Float(i);
        break;
      default:
        (void)args.Str(i);
        break;
    }
  }
  for (std::size_t i = args.Count(); i < shape.size(); ++i)
    if (!shape[i].optional) rb::fuzz::Broken("a handler ran without a required argument");
  return {true, "ok"};
}

rb::Console& Commands() {
  static rb::Console* console = [] {
    using rb::ArgKind;
    auto* made = new rb::Console();
    const std::vector<std::pair<std::string, std::vector<rb::ConsoleArg>>> shapes = {
        {"none", {}},
        {"str", {{"name", ArgKind::String}}},
        {"int", {{"n", ArgKind::Int}}},
        {"float", {{"x", ArgKind::Float}}},
        {"rest", {{"text", ArgKind::Rest}}},
        {"mixed", {{"key", ArgKind::String}, {"n", ArgKind::Int}, {"x", ArgKind::Float, true}}},
        {"tail", {{"n", ArgKind::Int, true}, {"text", ArgKind::Rest, true}}},
    };
    for (const auto& entry : shapes) {
      const auto& shape = entry.second;
      made->Register(entry.first, shape, "help for " + entry.first,
                     [shape](const rb::ConsoleArgs& args) { return ReadAll(shape, args); });
    }
    return made;
  }();
  return *console;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view line = rb::fuzz::Text(data, size);
  rb::ConsoleResult result = Commands().Execute(line);
  if (!result.ok && result.text.empty()) rb::fuzz::Broken("a refused line gives no reason");
  std::vector<std::string> words;
  std::string error;
  if (!rb::Console::Tokenize(line, words, error) && error.empty()) rb::fuzz::Broken("a bad line gives no reason");
  return 0;
}
