// Signal: the engine's one multicast callback (a button's click, a slider's change, a joystick's drag,
// a fighter's damage and death).
//
// Persistent listeners are the ones a scene builder wires up, part of the scene's content; run-time
// listeners are added by behaviours while the game runs. RemoveRuntimeListeners clears only the latter,
// so a behaviour can rewire a button without cutting what the scene set up. Persistent listeners run
// first, then run-time ones, each in the order they were added. A listener tied to an owner behaviour
// is skipped once that owner is destroyed, so nothing calls into a dead behaviour.
//
// Raising allocates nothing and is safe to re-enter: a listener added while the signal is being raised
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

namespace rb {

using ListenerId = int;

template <typename... Args>
class Signal {
 public:
  using Handler = std::function<void(Args...)>;

  ListenerId AddPersistentListener(Handler handler) { return Add(std::move(handler), true, nullptr); }
  ListenerId AddListener(Handler handler) { return Add(std::move(handler), false, nullptr); }
  ListenerId AddListener(const Behaviour& owner, Handler handler) { return Add(std::move(handler), false, &owner); }

  // False, with nothing changed, for an id that was never added or is already gone.
  bool RemoveListener(ListenerId id) {
    auto live =
        std::find_if(listeners.begin(), listeners.end(), [id](const Listener& l) { return l.id == id && !l.removed; });
    if (live != listeners.end()) {
      live->removed = true;
      Compact();
      return true;
    }
    return std::erase_if(pending, [id](const Listener& l) { return l.id == id; }) > 0;
  }
  void RemoveRuntimeListeners() {
    for (Listener& l : listeners)
      if (!l.persistent) l.removed = true;
    std::erase_if(pending, [](const Listener& l) { return !l.persistent; });
    Compact();
  }
  int ListenerCount() const {
    return Count([](const Listener&) { return true; });
  }
  int RuntimeListenerCount() const {
    return Count([](const Listener& l) { return !l.persistent; });
  }

  void Raise(Args... args) {
    ++depth;
    // By index and up to the count at the start: listeners added meanwhile wait in `pending`.
    const std::size_t count = listeners.size();
    for (bool persistentPass : {true, false})
      for (std::size_t i = 0; i < count; ++i) {
        Listener& l = listeners[i];
        if (l.persistent != persistentPass || l.removed) continue;
        if (l.owned && l.owner.expired()) {
          l.removed = true;
          continue;
        }
        if (l.handler) l.handler(args...);
      }
    --depth;
    Compact();
  }
  // The UI's name for raising.
  void Invoke(Args... args) { Raise(args...); }

 private:
  struct Listener {
    ListenerId id;
    Handler handler;
    bool persistent;
    bool owned;
    std::weak_ptr<const bool> owner;
    bool removed = false;
  };

  ListenerId Add(Handler handler, bool persistent, const Behaviour* owner) {
    Listener l{nextId++, std::move(handler), persistent, owner != nullptr, {}};
    if (owner) l.owner = owner->Life();
    const ListenerId id = l.id;
    (depth > 0 ? pending : listeners).push_back(std::move(l));
    return id;
  }

  template <typename Pred>
  int Count(Pred pred) const {
    auto live =
        std::count_if(listeners.begin(), listeners.end(), [&](const Listener& l) { return !l.removed && pred(l); });
    auto waiting = std::count_if(pending.begin(), pending.end(), pred);
    return static_cast<int>(live + waiting);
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
