// IdList: a set of weapon or skin ids kept in insertion order and saved as one ","-joined string.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rb {

class IdList {
 public:
  IdList() = default;
  IdList(std::initializer_list<std::string_view> ids);  // Add for each, in order

  // A stored value: "" is the empty set; anything else is split at every ",", pieces kept as they
  // are (no trimming, empty pieces included), repeats collapsing onto their first occurrence.
  static IdList Parse(std::string_view text);
  // The same, with `missing` standing in for a key that is not stored at all.
  static IdList Parse(const std::optional<std::string>& text, const IdList& missing);

  bool Contains(std::string_view id) const;
  // Adds `id` at the end unless it is already there. An id holding "," could not be read back as
  // itself, so it is refused. Returns whether the list grew.
  bool Add(std::string_view id);
  static bool IsStorable(std::string_view id) { return id.find(',') == std::string_view::npos; }

  // The stored form: the non-empty ids in insertion order joined with ","; "" when there are none.
  std::string Join() const;

  const std::vector<std::string>& Ids() const { return ids; }
  std::size_t Size() const { return ids.size(); }
  bool Empty() const { return ids.empty(); }
  bool operator==(const IdList& other) const = default;

 private:
  std::vector<std::string> ids;                // distinct, in order of first appearance; may hold the empty id
  std::set<std::string, std::less<>> members;  // the same ids, for lookups on long lists
};

}  // namespace rb
