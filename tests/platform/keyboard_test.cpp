#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include "tests/support/booted_machine.h"

namespace {

using testing_support::BootedMachine;
using testing_support::FastMachine;

TEST(KeyBuffer, HoldsFifteenStrokesAndDropsTheRest) {
  machine::KeyBuffer keys;
  for (uint8_t i = 0; i < 15; ++i) EXPECT_TRUE(keys.Push({static_cast<uint8_t>('a' + i), 0x1E}));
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

}  // namespace
