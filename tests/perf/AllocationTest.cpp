// Steady-state heap allocations of a headless match, counted by replacing the global allocation
// functions (and Bullet's) in this test binary alone. A frame that allocates is a frame that can
// stall on the allocator's locks and scatter its data; in a running match none should.
#include <execinfo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <new>
#include <string>

#include "content/AutoplayBot.h"
#include "content/HeadlessGame.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/BulletMemory.h"
#include "fighters/AiHP.h"
#include "fighters/FighterHealth.h"
#include "fighters/PlayerHP.h"
#include "match/GameManager.h"
#include "platform/PrefsStore.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
// With RB_ALLOC_TRACE set, the call stacks of the counted allocations are printed (for hunting them).
bool tracing = false;
std::atomic<bool> inTrace{false};

void Count() {
  if (!counting.load(std::memory_order_relaxed)) return;
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (tracing && !inTrace.exchange(true)) {
    void* frames[12];
    int n = backtrace(frames, 12);
    std::fprintf(stderr, "-- allocation\n");
    backtrace_symbols_fd(frames, n, 2);
    inTrace = false;
  }
}

[[maybe_unused]] void* Allocate(std::size_t size) {
  Count();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

[[maybe_unused]] void* AlignedAllocate(std::size_t size, std::size_t alignment) {
  Count();
  void* p = nullptr;
  if (posix_memalign(&p, std::max(alignment, sizeof(void*)), size ? size : 1) != 0) throw std::bad_alloc();
  return p;
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return AlignedAllocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) {
  return AlignedAllocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#endif

namespace rb::test {
namespace {

// What a brawl has to show for itself: the fighters down and the health they have left between them.
struct BrawlState {
  int dead = 0;
  float health = 0.0f;
};
BrawlState Brawl(const Scene& scene) {
  BrawlState b;
  for (const FighterHealth* h : scene.FindAll<FighterHealth>()) b.dead += h->DeathHandled() ? 1 : 0;
  for (const AiHP* h : scene.FindAll<AiHP>()) b.health += h->hP;
  for (const PlayerHP* h : scene.FindAll<PlayerHP>()) b.health += h->hP;
  return b;
}

TEST(Allocations, AMatchOfThePlayerAgainstFiveEnemiesAllocatesNothingOnceRunning) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer owns the allocation functions here";
#endif
  tracing = std::getenv("RB_ALLOC_TRACE") != nullptr;
  // Bullet's blocks come from the physics module's pool, whose chunks come from operator new (counted).
  ASSERT_TRUE(BulletMemoryPooled()) << "Bullet's allocations would go uncounted";
  EngineConfig config;
  config.logToStderr = false;
  Engine engine(config);
  HeadlessGameOptions options;
  options.assets = RB_ASSETS_DIR;
  options.soundBank = RB_SOUNDBANK_DIR;
  options.platform.inMemoryPrefs = true;
  options.platform.ads = "instant";
  std::string error;
  ASSERT_TRUE(InstallHeadlessGame(engine, options, error)) << error;
  engine.Service<PrefsStore>()->SetInt("levelup", 8, false);  // five enemies
  // A match that runs past 30 s (most five-enemy matches are over sooner) and in which every blood
  // spray has had its first use by the end of the warm-up.
  engine.GetRandom().Seed(3);
  AutoplayBot::Of(engine).SetEnabled(true);
  engine.Scenes().LoadNow("Game");
  // The warm-up: the countdown, then 22 seconds of fighting. Whatever grows once and is then kept
  // grows in it: the blood pool's first batch of each spray, each weapon's swing lists and each
  // fighter's sequence list at their first use, the sequence frames' free lists at a knockdown's
  // first get-up, the physics world's pair, touch and solver arrays at the largest pile-up so far.
  // What is measured after it is the steady state of a brawl: swings, blows on bodies and guards,
  // blood, knockdowns, all of which must allocate nothing. A death is not part of it (the dropped
  // weapon and the corpse's records are made then, once a fighter): the measure is the first window
  // after the warm-up with no death in it and a blow landed, so that a change to the fight's course
  // (which any change to the game's feel makes) moves the window, not the test's verdict.
  engine.RunSeconds(25.0);
  GameManager* match = engine.CurrentScene()->FindFirst<GameManager>();
  ASSERT_NE(match, nullptr);
  // A match over in the warm-up leaves the bot's next one in its countdown, whose first uses would be
  // counted as if they were the steady state.
  ASSERT_TRUE(match->gameStarted && !match->MatchEnded())
      << "the seeded match ended in the warm-up (a change to the fight's course shortened it): seed a longer one";
  const int frames = 120;
  bool measured = false;
  while (!measured && !match->MatchEnded()) {
    const BrawlState before = Brawl(*engine.CurrentScene());
    allocations = 0;
    counting = true;
    for (int i = 0; i < frames && !match->MatchEnded(); ++i) engine.RunFrame(1.0 / 60.0);
    counting = false;
    const BrawlState after = Brawl(*engine.CurrentScene());
    measured = !match->MatchEnded() && after.dead == before.dead && after.health < before.health;
  }
  ASSERT_TRUE(measured) << "the match ended before a window with a blow and no death: play a longer one";
  const double perFrame = static_cast<double>(allocations.load()) / frames;
  std::printf("steady-state heap allocations: %.1f a frame (%ld in %d frames)\n", perFrame, allocations.load(), frames);
  EXPECT_EQ(allocations.load(), 0) << "allocations in " << frames << " frames (RB_ALLOC_TRACE=1 prints where)";
}

}  // namespace
}  // namespace rb::test
