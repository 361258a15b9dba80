// Console: named commands with help text and typed arguments, shared by the developer console and
// the scenario runner's `console` steps.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace rb {

enum class ArgKind { String, Int, Float, Rest };  // Rest takes the remainder of the line, spaces and all

struct ConsoleArg {
  std::string name;
  ArgKind kind = ArgKind::String;
  bool optional = false;
};

class ConsoleArgs {
 public:
  explicit ConsoleArgs(std::vector<std::string> values) : values(std::move(values)) {}
  std::size_t Count() const { return values.size(); }
  bool Has(std::size_t i) const { return i < values.size(); }
  const std::string& Str(std::size_t i) const { return values.at(i); }
  int Int(std::size_t i) const;  // validated by the console before the handler runs
  double Float(std::size_t i) const;

 private:
  std::vector<std::string> values;
};

struct ConsoleResult {
  bool ok = true;
  std::string text;  // what the console answers, one or more lines
};

class Console {
 public:
  using Handler = std::function<ConsoleResult(const ConsoleArgs&)>;

  void Register(std::string name, std::vector<ConsoleArg> args, std::string help, Handler handler);
  bool Has(std::string_view name) const { return commands.find(std::string(name)) != commands.end(); }
  ConsoleResult Execute(std::string_view line);
  std::string Usage(std::string_view name) const;
  std::string HelpText() const;  // every command, sorted, with its usage and help

  // Told of every well-formed command line just before its handler runs (the replay recorder).
  using Listener = std::function<void(std::string_view word, std::string_view line)>;
  int AddListener(Listener listener) {
    listeners.emplace_back(++nextListener, std::move(listener));
    return nextListener;
  }
  void RemoveListener(int id) {
    std::erase_if(listeners, [id](const auto& l) { return l.first == id; });
  }

  // Splits a line at spaces; "double quotes" keep spaces and \" escapes a quote.
  static bool Tokenize(std::string_view line, std::vector<std::string>& out, std::string& error);

 private:
  struct Command {
    std::vector<ConsoleArg> args;
    std::string help;
    Handler handler;
  };
  std::map<std::string, Command, std::less<>> commands;
  std::vector<std::pair<int, Listener>> listeners;
  int nextListener = 0;
};

}  // namespace rb
