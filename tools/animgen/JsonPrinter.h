// JsonPrinter: JSON text a person can read and diff: a value that fits on one line stays on one line
// (a key row, a condition), larger ones open up, one member or element per line.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace rb::animgen {

std::string PrintJson(const nlohmann::ordered_json& value, int width = 110);

}  // namespace rb::animgen
