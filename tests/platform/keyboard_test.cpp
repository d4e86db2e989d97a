/*
 * Checks the key buffer by itself, then the two ways of reading it: at once, and waiting. The
 * waiting tests run on the machine's simulated clock: an event scheduled on it pushes a stroke
 * into the buffer, WaitForKey moves the clock on until it finds one, and the clock then shows
 * where the wait ended. That is how a wait of 50 million frames can be tested.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "tests/support/booted_machine.h"

namespace {

using testing_support::BootedMachine;
using testing_support::FastMachine;

TEST(KeyBuffer, HoldsFifteenStrokesAndDropsTheRest) {
  machine::KeyBuffer keys;
  for (uint8_t i = 0; i < 15; ++i) EXPECT_TRUE(keys.Push({static_cast<uint8_t>('a' + i), 0x1E}));
  // The sixteenth stroke is refused and the fifteen already held keep their order.
  EXPECT_FALSE(keys.Push({'z', 0x2C}));
  EXPECT_EQ(keys.Count(), 15);
  for (uint8_t i = 0; i < 15; ++i) EXPECT_EQ(keys.Pop()->character, 'a' + i);
  EXPECT_FALSE(keys.Pop());
}

TEST(ReadKeyNoWait, GivesOneCharacterTwoForExtendedKeysOrNothing) {
  BootedMachine pc{FastMachine()};
  EXPECT_EQ(ReadKeyNoWait(), "");
  pc->keys.Push({27, 0x01});
  pc->keys.Push({0, 0x48});
  pc->keys.Push({'q', 0x10});
  EXPECT_EQ(ReadKeyNoWait(), "\x1b");
  // A stroke whose character is 0 comes back as two bytes, the zero and its second number. The
  // length is given because the string would otherwise end at the zero.
  EXPECT_EQ(ReadKeyNoWait(), std::string("\0\x48", 2));
  EXPECT_EQ(ReadKeyNoWait(), "q");
  EXPECT_EQ(ReadKeyNoWait(), "");
}

TEST(WaitForKey, WaitsUntilAKeyArrives) {
  BootedMachine pc;
  pc->clock.Schedule(std::chrono::seconds(3), [&pc] { pc->keys.Push({'k', 0x25}); });
  EXPECT_EQ(WaitForKey(), "k");
  EXPECT_GE(pc->clock.Now(), std::chrono::seconds(3));
  EXPECT_LT(pc->clock.Now(), std::chrono::milliseconds(3100));
}

TEST(WaitForKey, TakesAPendingKeyAtOnceAndTellsTheHostOnlyWhenNoneWaits) {
  BootedMachine pc;
  int notified = 0;
  // The listener supplies the key itself, as nothing else would end the second wait.
  platform::SetKeyWaitListener([&] {
    ++notified;
    pc->keys.Push({13, 0x1C});
  });
  pc->keys.Push({' ', 0x39});
  EXPECT_EQ(WaitForKey(), " ");
  EXPECT_EQ(notified, 0);
  EXPECT_EQ(WaitForKey(), "\r");
  EXPECT_EQ(notified, 1);
}

// A wait that nobody watches passes over the frame boundaries at once, yet ends
// where looking again after every boundary would: a key that comes within one
// look after a boundary is taken at the end of that look.
TEST(WaitForKey, EndsWhereSteppingThroughEveryFrameWouldHowEverFarTheKey) {
  using machine::Nanos;
  // Only lends its timings; each case boots a machine of its own, so its clock starts afresh.
  BootedMachine probe;
  const Nanos frame = machine::FromSeconds(1.0 / probe->video.Geometry().refreshHz);
  const Nanos look = probe->speed.keyRead;
  struct Case {
    int64_t frames;
    Nanos offset;
  };
  const Case cases[] = {{1000, Nanos{-1}},       {1000, Nanos{0}},   {1000, Nanos{1}},
                        {1000, look - Nanos{1}}, {1000, look},       {1000, look + Nanos{1}},
                        {1000, frame / 2},       {50'000'000, look}, {50'000'000, look * 2}};
  for (const auto& c : cases) {
    BootedMachine pc;
    Nanos key = frame * c.frames + c.offset;
    pc->clock.Schedule(key, [&pc] { pc->keys.Push({'k', 0x25}); });
    EXPECT_EQ(WaitForKey(), "k");
    // The last boundary strictly before the key. With a look shorter than a frame, a key exactly
    // on boundary 1000 counts from 999 and is taken one look after it came; a key 1 ns later
    // counts from 1000 and is taken at that boundary plus one look.
    Nanos lastBoundary = frame * ((key - Nanos{1}) / frame);
    Nanos expected = key <= lastBoundary + look ? lastBoundary + look : key + look;
    EXPECT_EQ(pc->clock.Now(), expected) << c.frames << " frames + " << c.offset.count() << " ns";
  }
}

TEST(WaitForKey, AWatchedWaitStillMeetsEveryFrame) {
  BootedMachine pc;
  const machine::Nanos frame = machine::FromSeconds(1.0 / pc->video.Geometry().refreshHz);
  int frames = 0;
  int listener = pc->AddFrameListener([&frames] { ++frames; });
  // The key comes half a frame after boundary 500, so exactly 500 boundaries are passed before it.
  pc->clock.Schedule(frame * 500 + frame / 2, [&pc] { pc->keys.Push({'k', 0x25}); });
  EXPECT_EQ(WaitForKey(), "k");
  pc->RemoveFrameListener(listener);
  EXPECT_EQ(frames, 500);
}

// The headless host's look for a stop request comes at the boundaries that are left.
TEST(WaitForKey, AFrameCheckDoesNotWatchTheFrames) {
  BootedMachine pc;
  const machine::Nanos frame = machine::FromSeconds(1.0 / pc->video.Geometry().refreshHz);
  int checks = 0;
  pc->SetFrameCheck([&checks] { ++checks; });
  pc->clock.Schedule(frame * 50'000'000, [&pc] { pc->keys.Push({'k', 0x25}); });
  EXPECT_EQ(WaitForKey(), "k");
  // The check refers to a local that is destroyed before the machine, so it is taken off first.
  pc->SetFrameCheck(nullptr);
  EXPECT_GT(checks, 0);
  // Nearly all of the 50 million boundaries are passed over even with a check set, unlike with a
  // frame listener.
  EXPECT_LT(checks, 10);
}

}  // namespace
