#include "engine/ui/TextLocalizer.h"

#include <algorithm>

namespace rb {

void TextLocalizer::NotifyLanguageChanged() {
  ++revision;
  std::erase_if(listeners, [](const Listener& l) { return l.owned && l.owner.expired(); });
  // A label's refresh may enable or disable others: walk a copy, skipping any removed meanwhile.
  std::vector<int> ids;
  ids.reserve(listeners.size());
  for (const Listener& l : listeners) ids.push_back(l.id);
  for (int id : ids) {
    auto it = std::find_if(listeners.begin(), listeners.end(), [id](const Listener& l) { return l.id == id; });
    if (it == listeners.end() || (it->owned && it->owner.expired())) continue;
    auto fn = it->fn;  // the listener may unsubscribe while it runs
    fn();
  }
}

int TextLocalizer::Subscribe(std::function<void()> listener, std::weak_ptr<const bool> owner) {
  int id = nextId++;
  bool owned = !owner.expired();
  listeners.push_back({id, std::move(listener), owned, std::move(owner)});
  return id;
}

void TextLocalizer::Unsubscribe(int id) {
  std::erase_if(listeners, [id](const Listener& l) { return l.id == id; });
}

}  // namespace rb
