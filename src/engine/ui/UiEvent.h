// UiEvent: a multicast event of the UI (a click, a value change).
//
// Persistent listeners are the ones a scene builder wires up, part of the scene's content; run-time
// listeners are added by behaviours while the game runs. RemoveRuntimeListeners clears only the latter,
// so a behaviour can rewire a button without cutting what the scene set up. Persistent listeners run
// first, then run-time ones, each in the order they were added. A listener tied to an owner is skipped
// once the owner is destroyed, so a button never calls into a dead behaviour.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"

namespace rb {

using ListenerId = int;

template <typename... Args>
class UiEvent {
 public:
  using Handler = std::function<void(Args...)>;

  ListenerId AddPersistentListener(Handler handler) { return Add(std::move(handler), true, nullptr); }
  ListenerId AddListener(Handler handler) { return Add(std::move(handler), false, nullptr); }
  ListenerId AddListener(const Behaviour& owner, Handler handler) { return Add(std::move(handler), false, &owner); }
  // Returns whether a listener had that id.
  bool RemoveListener(ListenerId id) {
    auto n = std::erase_if(listeners, [id](const Listener& l) { return l.id == id; });
    return n > 0;
  }
  void RemoveRuntimeListeners() {
    std::erase_if(listeners, [](const Listener& l) { return !l.persistent; });
  }
  int ListenerCount() const { return static_cast<int>(listeners.size()); }
  int RuntimeListenerCount() const {
    return static_cast<int>(
        std::count_if(listeners.begin(), listeners.end(), [](const Listener& l) { return !l.persistent; }));
  }

  void Invoke(Args... args) {
    // A listener may add or remove listeners: run over a copy taken now.
    std::vector<Listener> now = listeners;
    std::stable_partition(now.begin(), now.end(), [](const Listener& l) { return l.persistent; });
    for (const Listener& l : now) {
      if (l.owned && l.owner.expired()) continue;
      if (l.handler) l.handler(args...);
    }
    std::erase_if(listeners, [](const Listener& l) { return l.owned && l.owner.expired(); });
  }

 private:
  struct Listener {
    ListenerId id;
    Handler handler;
    bool persistent;
    bool owned;
    std::weak_ptr<const bool> owner;
  };
  ListenerId Add(Handler handler, bool persistent, const Behaviour* owner) {
    ListenerId id = nextId++;
    Listener l{id, std::move(handler), persistent, owner != nullptr, {}};
    if (owner) l.owner = owner->Life();
    listeners.push_back(std::move(l));
    return id;
  }

  std::vector<Listener> listeners;
  ListenerId nextId = 1;
};

}  // namespace rb
