// Bullet's heap blocks served from kept free lists (see BulletMemory.cpp).
#pragma once

#include <cstddef>

namespace rb {

struct BulletMemoryStats {
  std::size_t chunks = 0;  // 64 KB chunks taken from the heap so far
  std::size_t inUse = 0;   // blocks handed to Bullet and not yet returned
};

// Installs the pool as Bullet's allocator, once per process; it must run before Bullet allocates
// anything. False where the pool is left out (under AddressSanitizer).
bool InstallBulletMemory();
bool BulletMemoryPooled();
BulletMemoryStats BulletMemoryNow();

}  // namespace rb
