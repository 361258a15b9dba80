// Fuzzes the id-list reader and writer: any stored text must parse, and what is written must read
// back as the same ids, in the same order, without the empty id.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "match/IdList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  rb::IdList list = rb::IdList::Parse(text);
  std::string written = list.Join();

  rb::IdList reread = rb::IdList::Parse(written);
  std::vector<std::string> expected;
  for (const auto& id : list.Ids()) {
    if (!id.empty()) expected.push_back(id);
  }
  if (reread.Ids() != expected) __builtin_trap();
  if (reread.Join() != written) __builtin_trap();
  if (written.find(",,") != std::string::npos ||
      (!written.empty() && (written.front() == ',' || written.back() == ','))) {
    __builtin_trap();
  }
  for (const auto& id : list.Ids()) {
    if (!list.Contains(id) || list.Add(id)) __builtin_trap();
  }
  return 0;
}
