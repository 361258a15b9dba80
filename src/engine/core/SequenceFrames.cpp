#include "engine/core/SequenceFrames.h"

#include <new>

namespace rb::SequenceFrames {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGranule = 64;  // size classes of 64 bytes ...
constexpr std::size_t kClasses = 32;  // ... up to 2 KB; larger frames go to the heap each time

struct FreeBlock {
  FreeBlock* next;
};

// Plain pointers only: nothing to destroy at thread exit, so a frame freed late (a static engine's
// scene going down after the thread's objects) still finds its list.
thread_local FreeBlock* freeLists[kClasses] = {};

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

}  // namespace

void* Allocate(std::size_t size) {
  const std::size_t c = ClassOf(size == 0 ? 1 : size);
  if (!kPooled || c >= kClasses) return ::operator new(size);
  if (FreeBlock* b = freeLists[c]) {
    freeLists[c] = b->next;
    return b;
  }
  return ::operator new((c + 1) * kGranule);
}

void Free(void* frame, std::size_t size) noexcept {
  if (!frame) return;
  const std::size_t c = ClassOf(size == 0 ? 1 : size);
  if (!kPooled || c >= kClasses) {
    ::operator delete(frame);
    return;
  }
  auto* b = static_cast<FreeBlock*>(frame);
  b->next = freeLists[c];
  freeLists[c] = b;
}

}  // namespace rb::SequenceFrames
