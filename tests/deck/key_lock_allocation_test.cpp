// The engine step of key-locked decks allocates nothing: the stretcher and its
// buffers are made with the deck. This program replaces the global operator new
// and C's malloc family with counting versions; while the count is armed, every
// allocation counts (and the first one's call stack is kept, to say who it was).
#include "tests/deck/deck_rig.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/isolated_test.h"

#include <execinfo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* memory, size_t size);
extern "C" void __libc_free(void* memory);

namespace {

std::atomic<bool> armed{false};
std::atomic<int> allocations{0};
void* firstStack[32];
std::atomic<int> firstStackDepth{0};

void noteAllocation() {
  if (!armed.load(std::memory_order_relaxed)) return;
  if (allocations.fetch_add(1) == 0) {
    // backtrace was run once before arming, so it does not allocate here.
    firstStackDepth.store(backtrace(firstStack, 32));
  }
}

}  // namespace

extern "C" void* malloc(size_t size) {
  noteAllocation();
  return __libc_malloc(size);
}
extern "C" void* calloc(size_t count, size_t size) {
  noteAllocation();
  return __libc_calloc(count, size);
}
extern "C" void* realloc(void* memory, size_t size) {
  noteAllocation();
  return __libc_realloc(memory, size);
}

void* operator new(size_t size) {
  noteAllocation();
  if (void* memory = __libc_malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  noteAllocation();
  return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* memory) noexcept { __libc_free(memory); }
void operator delete[](void* memory) noexcept { __libc_free(memory); }
void operator delete(void* memory, size_t) noexcept { __libc_free(memory); }
void operator delete[](void* memory, size_t) noexcept { __libc_free(memory); }

namespace mixotron {
namespace {

class KeyLockAllocationTest : public testing::IsolatedTest {};

// Everything a key-locked deck does while it plays, each served by an engine
// step: switching key lock, pitch across its range, levels, jumps, a stop and a
// start, a seek. Nothing allocates.
TEST_F(KeyLockAllocationTest, NothingAllocatesInTheStepsOfKeyLockedDecks) {
  testing::DeckRig rig(nullptr, 44100 * 20);
  for (int deck : {0, 1}) rig.load(deck, testing::fixturePath("beat_120bpm.mp3"));
  rig.run(300);
  void* warmUp[4];
  backtrace(warmUp, 4);

  armed = true;
  for (int deck : {0, 1}) {
    rig.deck(deck).setKeyLock(true);
    rig.deck(deck).play();
  }
  rig.run(500);
  const int pitches[] = {3686, 4506, 4096, 4200, 3900};
  for (int pitch : pitches) {
    rig.deck(1).setPitch(pitch);
    rig.run(200);
  }
  rig.deck(0).setKeyLock(false);
  rig.run(200);
  rig.deck(0).setKeyLock(true);
  rig.deck(1).setVolume(120);
  rig.deck(1).jump(-30000);
  rig.run(300);
  rig.deck(0).pause();
  rig.deck(1).playFrom(0.4f);
  rig.run(300);
  rig.deck(0).play();
  rig.run(500);
  armed = false;

  EXPECT_EQ(allocations.load(), 0);
  if (allocations.load() > 0) backtrace_symbols_fd(firstStack, firstStackDepth.load(), 2);
  EXPECT_EQ(rig.deck(0).playing.load(), 1);
  EXPECT_GT(rig.deck(1).position.load(), 0.4f);
}

}  // namespace
}  // namespace mixotron
