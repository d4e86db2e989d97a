/*
 * Checks that the program's clock reading behaves like a time of day kept by timer ticks and
 * returned as a float. Each test boots a machine, mostly at a chosen second of the day, moves its
 * clock to or between ticks and compares `ReadClock`.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/clock.h"
#include "tests/support/booted_machine.h"

namespace {

using machine::FromSeconds;
using machine::Nanos;
using testing_support::BootedMachine;

// Seconds between timer ticks: the divisor 65536 over the timer's input frequency, about 0.0549.
constexpr double kTick = 65536.0 / 1193182.0;

TEST(ReadClock, MovesOnlyAtTimerTicks) {
  BootedMachine pc;
  pc->clock.AdvanceTo(pc->timeOfDay.NextTick());
  float first = ReadClock();
  // A tenth of a millisecond before the next tick the reading must not have moved.
  pc->clock.AdvanceTo(pc->timeOfDay.NextTick() - Nanos{100'000});
  EXPECT_EQ(ReadClock(), first);
  pc->clock.AdvanceTo(pc->timeOfDay.NextTick());
  float second = ReadClock();
  // Readings are in whole hundredths, so a tick of 0.0549 shows as a step of about 0.05 or 0.06.
  EXPECT_NEAR(second - first, kTick, 0.011);  // hundredths of a tick step
}

TEST(ReadClock, IsTheTimeOfDayInHundredthsAtTheLastTick) {
  struct Case {
    double start;
    float expected;
  } cases[] = {
      {0.0, 0.0f},
      {3661.0, 3660.94f},     // 01:01:00.94, the tick before 01:01:01
      {43200.0, 43200.0f},    // noon falls on a tick
      {86399.99, 86399.94f},  // the last tick of the day reads 23:59:59.94
  };
  for (const Case& c : cases) {
    BootedMachine pc({c.start, machine::SpeedModel::Fastest()});
    EXPECT_EQ(ReadClock(), c.expected) << c.start;
  }
}

TEST(ReadClock, LateInTheDayReadingsFallOnCoarserSteps) {
  for (double start : {40000.0, 70000.0}) {
    BootedMachine pc({start, machine::SpeedModel::Fastest()});
    // The gap between neighbouring floats doubles at 65536: 1/256 second below it and 1/128 from
    // there on. Twenty ticks last just over a second, so neither start leaves its range.
    float step = start > 65536 ? 1.0f / 128 : 1.0f / 256;
    for (int i = 0; i < 20; ++i) {
      float reading = ReadClock();
      EXPECT_EQ(std::fmod(reading, step), 0.0f) << reading;
      pc->clock.AdvanceTo(pc->timeOfDay.NextTick());
    }
  }
}

TEST(ReadClock, FallsBackToZeroAtMidnight) {
  BootedMachine pc({86399.9, machine::SpeedModel::Fastest()});
  EXPECT_GT(ReadClock(), 86399.0f);
  // From 86399.9 this lands a tenth of a second past midnight.
  pc->clock.Advance(FromSeconds(0.2));
  EXPECT_LT(ReadClock(), 0.2f);
}

}  // namespace
