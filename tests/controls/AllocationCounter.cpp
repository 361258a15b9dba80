/*
 * Replaces the program's global operator new and delete with versions built on the C allocator,
 * and adds to one running total while at least one AllocationCounter is alive. Each counter
 * remembers the total at its start and reports the difference, so scopes can nest. Allocations on
 * other threads count as well.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Constant initialisation makes both counters usable even when another global allocates during
// start-up.
std::atomic<int> allocations{0};
std::atomic<int> openScopes{0};

void* Allocate(std::size_t size) {
  // Relaxed order is enough, as the counts guard no other data.
  if (openScopes.load(std::memory_order_relaxed) > 0) allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc may return null for size 0, which would look like exhausted memory, so one byte is
  // requested.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// Every other form too: a sanitizer's own operator new paired with our free would be a mismatch.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // An exception leaving this noexcept function would end the program.
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void* operator new(std::size_t size, std::align_val_t align) {
  if (openScopes.load(std::memory_order_relaxed) > 0) allocations.fetch_add(1, std::memory_order_relaxed);
  auto a = static_cast<std::size_t>(align);
  // The size is rounded up to a multiple of the alignment: 20 bytes at 16 become 32.
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace rb::test {

// The total is read before the scope opens, so nothing inside is missed.
AllocationCounter::AllocationCounter() : start(allocations.load()) { openScopes.fetch_add(1); }
AllocationCounter::~AllocationCounter() { openScopes.fetch_sub(1); }
int AllocationCounter::Count() const { return allocations.load() - start; }

}  // namespace rb::test
