/*
 * Lays out a JSON value by recursion. Each value is first dumped compactly, and Print either
 * writes that dump on one line or opens the container and calls itself on the members, two columns
 * deeper. All levels append to one string, which PrintJson ends with a newline.
 */
#include "animgen/JsonPrinter.h"

namespace rb::animgen {

namespace {

void Print(const nlohmann::ordered_json& v, int indent, int width, std::string& out) {
  std::string flat = v.dump();
  bool container = v.is_object() || v.is_array();
  // Scalars and empty containers stay on one line at any width. Otherwise the compact dump plus
  // the indent must fit: at width 110, 100 characters pass at indent 10 and 101 do not.
  if (!container || v.empty() || static_cast<int>(flat.size()) + indent <= width) {
    // nlohmann writes "a":1 and [1,2]; a space after each separator reads better.
    std::string spaced;
    bool inString = false;
    for (std::size_t i = 0; i < flat.size(); ++i) {
      char c = flat[i];
      spaced += c;
      if (c == '"' && (i == 0 || flat[i - 1] != '\\')) inString = !inString;
      if (!inString && (c == ',' || c == ':')) spaced += ' ';
    }
    out += spaced;
    return;
  }
  std::string pad(static_cast<std::size_t>(indent + 2), ' ');
  out += v.is_object() ? "{\n" : "[\n";
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!first) out += ",\n";
    first = false;
    out += pad;
    if (v.is_object()) out += nlohmann::ordered_json(it.key()).dump() + ": ";
    Print(*it, indent + 2, width, out);
  }
  out += "\n" + std::string(static_cast<std::size_t>(indent), ' ') + (v.is_object() ? "}" : "]");
}

}  // namespace

std::string PrintJson(const nlohmann::ordered_json& value, int width) {
  std::string out;
  Print(value, 0, width, out);
  out += "\n";
  return out;
}

}  // namespace rb::animgen
