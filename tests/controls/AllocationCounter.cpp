#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<int> allocations{0};
std::atomic<int> openScopes{0};

void* Allocate(std::size_t size) {
  if (openScopes.load(std::memory_order_relaxed) > 0) allocations.fetch_add(1, std::memory_order_relaxed);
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

namespace rb::test {

AllocationCounter::AllocationCounter() : start(allocations.load()) { openScopes.fetch_add(1); }
AllocationCounter::~AllocationCounter() { openScopes.fetch_sub(1); }
int AllocationCounter::Count() const { return allocations.load() - start; }

}  // namespace rb::test
