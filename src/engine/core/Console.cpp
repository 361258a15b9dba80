/*
 * Parses a typed line against a registered command's argument list and runs its handler. Execute
 * finds the command, cuts one value per declared argument, checks the numeric ones and reports
 * problems together with the usage text. Only a line that passes reaches the listeners and then
 * the handler. Values stay strings on the way, and ConsoleArgs converts them again when the
 * handler asks.
 */
#include "engine/core/Console.h"

#include <charconv>
#include <cstdlib>

namespace rb {

namespace {
// The whole string must be consumed, so "12x", an empty string and a number beyond int all fail.
// from_chars also takes no leading space or plus sign.
bool ParseInt(const std::string& s, int& out) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
bool ParseFloat(const std::string& s, double& out) {
  // strtod consumes nothing from an empty string, which would pass the end check below as a valid
  // 0.
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size();
}
const char* KindName(ArgKind k) {
  switch (k) {
    case ArgKind::Int:
      return "whole number";
    case ArgKind::Float:
      return "number";
    default:
      return "text";
  }
}
}  // namespace

// The parse result can be ignored for Int arguments because Execute has checked them. An index
// past the supplied values, such as an omitted optional argument, makes at() throw.
int ConsoleArgs::Int(std::size_t i) const {
  int v = 0;
  ParseInt(values.at(i), v);
  return v;
}

double ConsoleArgs::Float(std::size_t i) const {
  double v = 0;
  ParseFloat(values.at(i), v);
  return v;
}

void Console::Register(std::string name, std::vector<ConsoleArg> args, std::string help, Handler handler) {
  // Registering a name again replaces the earlier command.
  commands[std::move(name)] = Command{std::move(args), std::move(help), std::move(handler)};
}

// Splits on spaces and tabs. Quotes group only at the start of a token, so ab"c stays one token
// with its quote, while "" gives an empty token.
bool Console::Tokenize(std::string_view line, std::vector<std::string>& out, std::string& error) {
  out.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string token;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        // A backslash inside quotes keeps the next character literally, so \" adds a quote instead
        // of ending the token.
        if (line[i] == '\\' && i + 1 < line.size()) {
          token += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          token += line[i++];
        }
      }
      if (!closed) {
        error = "unclosed quote";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') token += line[i++];
    }
    out.push_back(std::move(token));
  }
  return true;
}

std::string Console::Usage(std::string_view name) const {
  auto it = commands.find(name);
  if (it == commands.end()) return std::string(name);
  std::string u(name);
  // Optional arguments appear in brackets: a command `give` with `item` and optional `count` reads
  // "give item [count]".
  for (auto& a : it->second.args) u += a.optional ? " [" + a.name + "]" : " " + a.name;
  return u;
}

std::string Console::HelpText() const {
  std::string text;
  for (auto& [name, cmd] : commands) {
    if (!text.empty()) text += "\n";
    text += Usage(name) + " - " + cmd.help;
  }
  return text;
}

ConsoleResult Console::Execute(std::string_view line) {
  // The command word, then the rest of the line for its arguments.
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {false, "empty command; type help for the list"};
  std::size_t end = line.find_first_of(" \t", start);
  std::string word(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  auto it = commands.find(word);
  if (it == commands.end()) return {false, "unknown command '" + word + "'; type help for the list"};
  const Command& cmd = it->second;
  std::string_view rest = end == std::string_view::npos ? std::string_view{} : line.substr(end);

  std::vector<std::string> values;
  std::string_view remaining = rest;
  for (std::size_t a = 0; a < cmd.args.size(); ++a) {
    const ConsoleArg& arg = cmd.args[a];
    std::size_t s = remaining.find_first_not_of(" \t");
    if (s == std::string_view::npos) {
      // The first absent optional argument ends the loop, so optional arguments belong after the
      // required ones.
      if (arg.optional) break;
      return {false, "missing " + arg.name + "; usage: " + Usage(word)};
    }
    remaining = remaining.substr(s);
    std::string value;
    // Takes everything left, inner spaces included, and strips one outer pair of quotes.
    // Backslashes stay as typed, since Tokenize is not used here.
    if (arg.kind == ArgKind::Rest) {
      std::size_t e = remaining.find_last_not_of(" \t");
      value = std::string(remaining.substr(0, e + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      remaining = {};
    } else {
      std::vector<std::string> tokens;
      std::string error;
      // Take one token: quoted or up to the next space.
      std::size_t e;
      // For `"a b" 3` the scan stops at the closing quote, index 4, and steps past it, so 5
      // characters are cut and ` 3` remains. With no closing quote it takes the rest, and Tokenize
      // reports the error.
      if (remaining.front() == '"') {
        e = 1;
        while (e < remaining.size() && !(remaining[e] == '"' && remaining[e - 1] != '\\')) ++e;
        if (e < remaining.size()) ++e;
      } else {
        e = remaining.find_first_of(" \t");
        if (e == std::string_view::npos) e = remaining.size();
      }
      if (!Tokenize(remaining.substr(0, e), tokens, error)) return {false, error + "; usage: " + Usage(word)};
      value = tokens.empty() ? std::string() : tokens[0];
      remaining = remaining.substr(e);
      if (arg.kind == ArgKind::Int) {
        int v;
        // Parsed only as a check; `v` is dropped and the text itself is passed on.
        if (!ParseInt(value, v))
          return {false,
                  arg.name + " must be a " + KindName(arg.kind) + ", not '" + value + "'; usage: " + Usage(word)};
      } else if (arg.kind == ArgKind::Float) {
        double v;
        if (!ParseFloat(value, v))
          return {false,
                  arg.name + " must be a " + KindName(arg.kind) + ", not '" + value + "'; usage: " + Usage(word)};
      }
    }
    values.push_back(std::move(value));
  }
  // A Rest argument empties `remaining`, so this can only trigger for commands without one.
  if (remaining.find_first_not_of(" \t") != std::string_view::npos)
    return {false, "too many arguments; usage: " + Usage(word)};
  // Copied first: a listener or the handler may register commands and move the map's nodes.
  Handler handler = cmd.handler;
  // Listeners hear of the command before it takes effect, and get the line exactly as it was
  // passed in.
  for (auto& [id, listener] : listeners) listener(word, line);
  return handler(ConsoleArgs(std::move(values)));
}

}  // namespace rb
