/*
 * Measures how long WaitSeconds and WaitSecondsSingle take on a simulated machine whose time of
 * day moves in ticks of about 0.055 seconds. SecondsTaken reads the machine's own clock before and
 * after a wait, so the speed of the host does not matter. The tests first place the clock at a
 * chosen point within a tick, near midnight or before a scheduled change, since that start decides
 * how long a wait lasts.
 */
#include "intro/waits.h"

#include <gtest/gtest.h>

#include "tests/support/booted_machine.h"

namespace {

using machine::FromSeconds;
using machine::Nanos;
using machine::ToSeconds;
using testing_support::BootedMachine;

constexpr double kTick = 65536.0 / 1193182.0;

double SecondsTaken(BootedMachine& pc, const std::function<void()>& wait) {
  Nanos begin = pc->clock.Now();
  wait();
  return ToSeconds(pc->clock.Now() - begin);
}

TEST(WaitSeconds, ShortWaitLastsUntilTheClockNextMoves) {
  BootedMachine pc;
  // Begun on a tick, the wait lasts a full tick; begun 2 ms before one, it must end within 3 ms.
  pc->clock.AdvanceTo(pc->timeOfDay.NextTick());
  EXPECT_NEAR(SecondsTaken(pc, [] { WaitSeconds(0.00999999977648258); }), kTick, 0.001);

  pc->clock.AdvanceTo(pc->timeOfDay.NextTick() - FromSeconds(0.002));
  EXPECT_LT(SecondsTaken(pc, [] { WaitSeconds(0.00999999977648258); }), 0.003);
}

TEST(WaitSeconds, LongWaitEndsAtTheFirstReadingFarEnoughFromTheStart) {
  BootedMachine pc;
  for (double offset : {0.0, 0.02, 0.05}) {
    pc->clock.AdvanceTo(pc->timeOfDay.NextTick() + FromSeconds(offset));
    double taken = SecondsTaken(pc, [] { WaitSeconds(1.5); });
    EXPECT_GE(taken, 1.5 - kTick) << offset;
    EXPECT_LE(taken, 1.5 + kTick) << offset;
  }
}

TEST(WaitSeconds, SixHundredthsLastOneOrTwoTicks) {
  BootedMachine pc;
  // The starts run from 0 to 49 ms after a tick, which covers most of its 54.9 ms.
  for (int start = 0; start < 8; ++start) {
    pc->clock.AdvanceTo(pc->timeOfDay.NextTick() + FromSeconds(start * 0.007));
    double taken = SecondsTaken(pc, [] { WaitSeconds(0.0599999986588955); });
    EXPECT_GT(taken, kTick - 0.06) << start;
    EXPECT_LE(taken, 2 * kTick + 0.001) << start;
  }
}

TEST(WaitSeconds, ZeroOrNegativeReturnsAfterOnePass) {
  for (double seconds : {0.0, -1.0}) {
    BootedMachine pc;
    double taken = SecondsTaken(pc, [seconds] { WaitSeconds(seconds); });
    // Exactly two clock reads are allowed: a further pass would add to the time.
    EXPECT_DOUBLE_EQ(taken, 2 * ToSeconds(pc->speed.clockRead));
  }
}

TEST(WaitSeconds, EndsAfterAboutItsDurationAcrossMidnight) {
  // Both starts lie less than 1.5 seconds before 86400, so the time of day falls back to 0 during
  // the wait.
  for (double start : {86399.5, 86399.98}) {
    BootedMachine pc({start, machine::SpeedModel::Period()});
    double taken = SecondsTaken(pc, [] { WaitSeconds(1.5); });
    EXPECT_NEAR(taken, 1.5, 2 * kTick) << start;
  }
}

TEST(WaitSeconds, EndsAfterAboutItsDurationWhenTheClockIsSetBack) {
  BootedMachine pc;
  // The jump is made in timeOfDay while SecondsTaken measures with pc->clock, so the result is
  // elapsed time and not the difference of two readings.
  pc->clock.Schedule(FromSeconds(0.7), [&pc] { pc->timeOfDay.Set(8 * 3600); });
  EXPECT_NEAR(SecondsTaken(pc, [] { WaitSeconds(1.5); }), 1.5, 2 * kTick);
}

TEST(WaitSecondsSingle, WaitsLikeTheDoubleOne) {
  BootedMachine pc;
  pc->clock.AdvanceTo(pc->timeOfDay.NextTick());
  // One tick is 0.055 seconds, short of 0.1; the second brings 0.110 and ends the wait.
  EXPECT_NEAR(SecondsTaken(pc, [] { WaitSecondsSingle(0.1f); }), 2 * kTick, 0.001);
  BootedMachine late({86399.9, machine::SpeedModel::Period()});
  // Across midnight the tick that brings the clock back to 0 is not counted.
  EXPECT_NEAR(SecondsTaken(late, [] { WaitSecondsSingle(0.1f); }), 0.1, 3 * kTick);
}

TEST(WaitSeconds, KeyPressesDoNotShortenIt) {
  BootedMachine pc;
  pc->keys.Push({27, 1});
  pc->clock.AdvanceTo(pc->timeOfDay.NextTick());
  EXPECT_NEAR(SecondsTaken(pc, [] { WaitSeconds(0.8); }), 0.8, kTick);
  // The Esc pushed beforehand must still be in the buffer: the wait neither ends on a key nor
  // takes it.
  EXPECT_EQ(pc->keys.Count(), 1);
}

}  // namespace
