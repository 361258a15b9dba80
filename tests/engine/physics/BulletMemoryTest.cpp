// Bullet's blocks come from kept free lists: every size and alignment it asks for is honoured, blocks
// given back are handed out again, and a second round of the same work takes nothing more from the heap.
#include "engine/physics/BulletMemory.h"

#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace rb::test {
namespace {

TEST(BulletMemory, BlocksOfEverySizeAndAlignmentAreUsableAndComeBackForTheNextRound) {
  if (!BulletMemoryPooled()) GTEST_SKIP() << "Bullet keeps its own allocator in this build";
  struct Ask {
    std::size_t size;
    int alignment;
  };
  // Each size class's edges, a large block and over-aligned ones.
  const Ask asks[] = {{1, 16},    {32, 16},   {33, 16},    {200, 16}, {4096, 16},  {4097, 16},
                      {8192, 16}, {8193, 16}, {70000, 16}, {24, 64},  {5000, 128}, {0, 16}};
  auto round = [&] {
    std::vector<void*> blocks;
    for (int copy = 0; copy < 50; ++copy)
      for (const Ask& a : asks) {
        void* p = btAlignedAlloc(a.size, a.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % static_cast<std::uintptr_t>(a.alignment), 0u)
            << a.size << " bytes aligned to " << a.alignment;
        std::memset(p, 0xAB, a.size);  // the whole block is ours to write
        blocks.push_back(p);
      }
    // Nothing written into one block reached another.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const Ask& a = asks[i % std::size(asks)];
      const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
      for (std::size_t b = 0; b < a.size; ++b) ASSERT_EQ(bytes[b], 0xAB) << "block " << i << " byte " << b;
    }
    for (void* p : blocks) btAlignedFree(p);
  };
  const BulletMemoryStats before = BulletMemoryNow();
  round();
  const BulletMemoryStats afterFirst = BulletMemoryNow();
  EXPECT_EQ(afterFirst.inUse, before.inUse) << "every block was given back";
  round();
  EXPECT_EQ(BulletMemoryNow().chunks, afterFirst.chunks) << "the second round reused the first's blocks";
  btAlignedFree(nullptr);  // as free() does, nothing
}

}  // namespace
}  // namespace rb::test
