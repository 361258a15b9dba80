// Bullet's small blocks from kept free lists. Bullet allocates whenever two bodies' boxes start
// overlapping (a pair's algorithm and its child arrays) and frees them when they part, and its
// narrow phase fills scratch arrays on every call; in a brawl that is dozens of heap round trips a
// frame. Here each block size has a free list filled from 64 KB chunks: once a match has reached its
// peak the steady state allocates nothing, and the chunks stay until the process ends.
//
// The functions are installed before main (from PhysicsWorld.cpp's static initialisation), so that no
// block Bullet frees came from another allocator. Under AddressSanitizer they are not: its own
// allocator then checks Bullet's blocks.
#include "engine/physics/BulletMemory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

namespace rb {

namespace {

// Every block has this header just before the pointer handed out.
struct alignas(16) Header {
  std::uint32_t magic;
  std::int32_t sizeClass;  // an index into the free lists, or kLarge
  void* base;              // a large block: what ::operator new returned
};
static_assert(sizeof(Header) == 16);

constexpr std::uint32_t kMagic = 0x52424D42u;
constexpr std::int32_t kLarge = -1;
constexpr std::size_t kSmallest = 32;  // class c holds kSmallest << c bytes
constexpr std::size_t kClasses = 9;    // up to 8 KB; larger blocks go to the heap each time
constexpr std::size_t kChunk = 64 * 1024;

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::mutex lock;  // Bullet is stepped on one thread, but tools may run worlds on others
  std::array<FreeBlock*, kClasses> free{};
  // The chunks are reached from here until the process ends (never returned: Bullet objects of
  // static lifetime may free into them during exit).
  struct Chunk {
    Chunk* next;
  };
  Chunk* chunks = nullptr;
  BulletMemoryStats stats;
};

Pool& ThePool() {
  static Pool* pool = new Pool();  // never destroyed: see Chunk
  return *pool;
}

std::size_t ClassSize(std::size_t c) { return kSmallest << c; }

int ClassFor(std::size_t size) {
  for (std::size_t c = 0; c < kClasses; ++c)
    if (size <= ClassSize(c)) return static_cast<int>(c);
  return kLarge;
}

// Carves one chunk into blocks of class c and puts them on its free list.
void Refill(Pool& pool, std::size_t c) {
  // Aligned to the header's 16 bytes: a plain allocation is only 8-aligned in the browser build.
  auto* raw = static_cast<unsigned char*>(::operator new (kChunk, std::align_val_t{alignof(Header)}));
  auto* chunk = reinterpret_cast<Pool::Chunk*>(raw);
  chunk->next = pool.chunks;
  pool.chunks = chunk;
  ++pool.stats.chunks;
  const std::size_t stride = sizeof(Header) + ClassSize(c);
  for (std::size_t at = sizeof(Header); at + stride <= kChunk; at += stride) {
    auto* header = reinterpret_cast<Header*>(raw + at);
    header->magic = kMagic;
    header->sizeClass = static_cast<std::int32_t>(c);
    header->base = nullptr;
    auto* block = reinterpret_cast<FreeBlock*>(header + 1);
    block->next = pool.free[c];
    pool.free[c] = block;
  }
}

[[maybe_unused]] void* Allocate(std::size_t size, int alignment) {
  const auto align = static_cast<std::size_t>(alignment > 0 ? alignment : 16);
  const int c = align <= 16 ? ClassFor(size) : kLarge;
  Pool& pool = ThePool();
  if (c != kLarge) {
    std::lock_guard<std::mutex> hold(pool.lock);
    auto sc = static_cast<std::size_t>(c);
    if (!pool.free[sc]) Refill(pool, sc);
    FreeBlock* block = pool.free[sc];
    pool.free[sc] = block->next;
    ++pool.stats.inUse;
    return block;
  }
  // Large or over-aligned: a block of its own, the header just before the aligned pointer.
  void* base = ::operator new(size + sizeof(Header) + align);
  auto at = reinterpret_cast<std::uintptr_t>(base) + sizeof(Header);
  at = (at + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
  auto* header = reinterpret_cast<Header*>(at) - 1;
  header->magic = kMagic;
  header->sizeClass = kLarge;
  header->base = base;
  {
    std::lock_guard<std::mutex> hold(pool.lock);
    ++pool.stats.inUse;
  }
  return reinterpret_cast<void*>(at);
}

[[maybe_unused]] void Free(void* p) {
  if (!p) return;
  auto* header = static_cast<Header*>(p) - 1;
  Pool& pool = ThePool();
  // A block not handed out here would be a fault in the order of installation: fail loudly.
  if (header->magic != kMagic) std::terminate();
  if (header->sizeClass == kLarge) {
    void* base = header->base;
    {
      std::lock_guard<std::mutex> hold(pool.lock);
      --pool.stats.inUse;
    }
    ::operator delete(base);
    return;
  }
  std::lock_guard<std::mutex> hold(pool.lock);
  auto sc = static_cast<std::size_t>(header->sizeClass);
  auto* block = static_cast<FreeBlock*>(p);
  block->next = pool.free[sc];
  pool.free[sc] = block;
  --pool.stats.inUse;
}

bool installed = false;

}  // namespace

bool InstallBulletMemory() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  static const bool once = [] {
    btAlignedAllocSetCustomAligned(Allocate, Free);
    return installed = true;
  }();
  return once;
#endif
}

bool BulletMemoryPooled() { return installed; }

BulletMemoryStats BulletMemoryNow() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> hold(pool.lock);
  return pool.stats;
}

}  // namespace rb
