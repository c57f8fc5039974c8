// The engine step of key-locked decks allocates nothing: the stretcher and its
// buffers are made with the deck. The one exception is a new pitch while key lock
// is on: Rubber Band's resampler makes a filter table for each new ratio (two
// aligned blocks), which no option of the library avoids. Allocations are counted
// by tests/support/counting_allocator.cpp (the first one's call stack is printed).
#include "tests/deck/deck_rig.h"
#include "tests/fixtures/fixture_path.h"
#include "tests/support/counting_allocator.h"
#include "tests/support/isolated_test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace mixotron {
namespace {

class KeyLockAllocationTest : public testing::IsolatedTest {};

// Everything a key-locked deck does while it plays at a steady pitch, each served
// by an engine step: switching key lock, levels, jumps, a stop and a start, a
// seek. Nothing allocates.
TEST_F(KeyLockAllocationTest, NothingAllocatesInTheStepsOfKeyLockedDecks) {
  testing::DeckRig rig(nullptr, 44100 * 20);
  for (int deck : {0, 1}) rig.load(deck, testing::fixturePath("beat_120bpm.mp3"));
  rig.deck(1).setPitch(4300);
  rig.run(300);

  testing::armAllocationCount();
  for (int deck : {0, 1}) {
    rig.deck(deck).setKeyLock(true);
    rig.deck(deck).play();
  }
  rig.run(500);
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
  const int allocations = testing::disarmAllocationCount();

  EXPECT_EQ(allocations, 0);
  if (allocations > 0) testing::printFirstAllocationStack();
  EXPECT_EQ(rig.deck(0).playing.load(), 1);
  EXPECT_GT(rig.deck(1).position.load(), 0.4f);
}

// A new pitch on a key-locked deck costs the resampler's table for the new ratio
// and nothing more, across the fader's range: a bounded, fixed count per move.
TEST_F(KeyLockAllocationTest, ANewPitchAllocatesOnlyTheResamplersTable) {
  testing::DeckRig rig(nullptr, 44100 * 20);
  rig.load(1, testing::fixturePath("beat_120bpm.mp3"));
  rig.deck(1).setKeyLock(true);
  rig.deck(1).play();
  rig.run(300);

  const int pitches[] = {3686, 4506, 4096, 4200, 3900};
  for (int pitch : pitches) {
    testing::armAllocationCount();
    rig.deck(1).setPitch(pitch);
    rig.run(200);
    const int allocations = testing::disarmAllocationCount();
    EXPECT_LE(allocations, 4) << "pitch " << pitch;
  }
  EXPECT_EQ(rig.deck(1).playing.load(), 1);
}

}  // namespace
}  // namespace mixotron
