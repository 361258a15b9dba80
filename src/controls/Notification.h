// Notification: a multicast callback that anyone may subscribe to and only its owner may raise.
//
// Handlers run in the order they were added. One tied to an owner behaviour is skipped once that owner
// is destroyed. Raising allocates nothing: a handler added while the notification is being raised
// waits for the next raise, and one removed then is skipped and dropped afterwards.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/ui/UiEvent.h"

namespace rb {

template <typename Owner, typename... Args>
class Notification {
 public:
  using Handler = std::function<void(Args...)>;

  ListenerId AddListener(Handler handler) { return Add(std::move(handler), nullptr); }
  ListenerId AddListener(const Behaviour& owner, Handler handler) { return Add(std::move(handler), &owner); }
  // False, with nothing changed, for an id that was never added or is already gone.
  bool RemoveListener(ListenerId id) {
    auto live =
        std::find_if(listeners.begin(), listeners.end(), [id](const Listener& l) { return l.id == id && !l.removed; });
    if (live != listeners.end()) {
      live->removed = true;
      Compact();
      return true;
    }
    auto waiting = std::find_if(pending.begin(), pending.end(), [id](const Listener& l) { return l.id == id; });
    if (waiting == pending.end()) return false;
    pending.erase(waiting);
    return true;
  }
  int ListenerCount() const {
    auto live = std::count_if(listeners.begin(), listeners.end(), [](const Listener& l) { return !l.removed; });
    return static_cast<int>(live + static_cast<std::ptrdiff_t>(pending.size()));
  }

 private:
  friend Owner;

  struct Listener {
    ListenerId id;
    Handler handler;
    bool owned;
    std::weak_ptr<const bool> owner;
    bool removed = false;
  };

  void Raise(Args... args) {
    ++depth;
    // By index and up to the count at the start: handlers added meanwhile wait in `pending`.
    const std::size_t count = listeners.size();
    for (std::size_t i = 0; i < count; ++i) {
      Listener& l = listeners[i];
      if (l.removed) continue;
      if (l.owned && l.owner.expired()) {
        l.removed = true;
        continue;
      }
      if (l.handler) l.handler(args...);
    }
    --depth;
    Compact();
  }

  ListenerId Add(Handler handler, const Behaviour* owner) {
    Listener l{nextId++, std::move(handler), owner != nullptr, {}};
    if (owner) l.owner = owner->Life();
    const ListenerId id = l.id;
    (depth > 0 ? pending : listeners).push_back(std::move(l));
    return id;
  }

  void Compact() {
    if (depth > 0) return;
    std::erase_if(listeners, [](const Listener& l) { return l.removed; });
    std::move(pending.begin(), pending.end(), std::back_inserter(listeners));
    pending.clear();
  }

  std::vector<Listener> listeners;
  std::vector<Listener> pending;  // added while raising
  ListenerId nextId = 1;
  int depth = 0;
};

}  // namespace rb
