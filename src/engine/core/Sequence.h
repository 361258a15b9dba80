// Sequence: a delayed routine written as a C++20 coroutine. It starts eagerly (its first step runs at
// once), suspends on co_await WaitGameSeconds(s) / WaitRealSeconds(s), and belongs to the behaviour that
// started it (Behaviour::StartSequence), which destroys it with itself or its scene.
#pragma once

#include <cstddef>
#include <exception>
#include <utility>

#include "engine/core/Coroutine.h"
#include "engine/core/SequenceFrames.h"

namespace rb {

enum class WaitClock { Game, Real };

struct WaitRequest {
  WaitClock clock = WaitClock::Game;
  double seconds = 0.0;
};

class Sequence {
 public:
  struct promise_type {
    WaitRequest wait;      // what the routine waits for after its latest step
    bool waiting = false;  // suspended on a wait (rather than finished)
    Sequence get_return_object() { return Sequence(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_never initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { std::terminate(); }  // the frame loop never throws
    // The frame comes from kept free lists (SequenceFrames): starting a sequence in a match allocates nothing.
    static void* operator new(std::size_t size) { return SequenceFrames::Allocate(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { SequenceFrames::Free(frame, size); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle(h) {}
  Sequence(Sequence&& o) noexcept : handle(std::exchange(o.handle, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      Reset();
      handle = std::exchange(o.handle, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { Reset(); }

  bool Done() const { return !handle || handle.done(); }
  const WaitRequest& Wait() const { return handle.promise().wait; }
  void Resume() {
    if (!Done()) {
      handle.promise().waiting = false;
      handle.resume();
    }
  }
  void Reset() {
    if (handle) handle.destroy();
    handle = {};
  }

 private:
  Handle handle;
};

struct WaitAwaiter {
  WaitRequest request;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    h.promise().wait = request;
    h.promise().waiting = true;
  }
  void await_resume() const noexcept {}
};

// Waits for scaled game time: stretches while the time scale is 0.
inline WaitAwaiter WaitGameSeconds(double seconds) { return {{WaitClock::Game, seconds}}; }
// Waits for real time: runs on while the game is paused.
inline WaitAwaiter WaitRealSeconds(double seconds) { return {{WaitClock::Real, seconds}}; }

}  // namespace rb
