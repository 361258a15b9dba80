/*
 * Holds ids twice, in first-seen order and in a lookup set, which must grow together; Parse reads
 * them from comma-separated text and Join writes them back.
 */
#include "match/IdList.h"

namespace rb {

IdList::IdList(std::initializer_list<std::string_view> list) {
  for (std::string_view id : list) Add(id);
}

IdList IdList::Parse(std::string_view text) {
  IdList list;
  if (text.empty()) return list;
  for (;;) {
    auto comma = text.find(',');
    std::string_view piece = text.substr(0, comma);
    // Bypasses Add and its storable check, so "a,,b,a" keeps a, an empty id and b; Join then
    // writes "a,b".
    if (list.members.emplace(piece).second) list.ids.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return list;
}

IdList IdList::Parse(const std::optional<std::string>& text, const IdList& missing) {
  // Empty text counts as a real, empty list; only absent text gives `missing`.
  return text ? Parse(*text) : missing;
}

bool IdList::Contains(std::string_view id) const { return members.find(id) != members.end(); }

bool IdList::Add(std::string_view id) {
  if (!IsStorable(id) || !members.emplace(id).second) return false;
  ids.emplace_back(id);
  return true;
}

std::string IdList::Join() const {
  std::string joined;
  for (const auto& id : ids) {
    if (id.empty()) continue;
    if (!joined.empty()) joined += ',';
    joined += id;
  }
  return joined;
}

}  // namespace rb
