#pragma once

#include <cstdint>

#include "platform/machine/clock.h"

namespace machine {

struct DosTime {
  int hours, minutes, seconds, hundredths;
};

// The BIOS time-of-day count: timer ticks since midnight at 1193182 / 65536 Hz,
// back to 0 after 1800B0h ticks. DOS turns ticks into a time of day as if those
// ticks made exactly 24 hours, so the clock it shows runs a little fast.
class TimeOfDay {
 public:
  static constexpr int64_t kTimerHz = 1193182;
  static constexpr int64_t kCountsPerTick = 65536;
  static constexpr int64_t kTicksPerDay = 0x1800B0;
  static constexpr int64_t kSecondsPerDay = 86400;

  TimeOfDay(const Clock& clock, double secondsSinceMidnight) : clock_(clock) { Set(secondsSinceMidnight); }

  // Sets the time of day from now on, as DOS lets the user do.
  void Set(double secondsSinceMidnight);

  DosTime Now() const { return TickInHand().time; }
  // The show time at which the tick count next moves.
  Nanos NextTick() const { return TickInHand().end; }

 private:
  // The time of day DOS makes of a tick, and the show times the tick lasts.
  struct Tick {
    DosTime time{};
    Nanos start{Nanos::max()}, end{Nanos::min()};
  };
  // Programs read the clock many times a tick: it is worked out once per tick.
  const Tick& TickInHand() const {
    Nanos now = clock_.Now();
    if (now < tick_.start || now >= tick_.end) tick_ = TickAt(now);
    return tick_;
  }
  Tick TickAt(Nanos t) const;
  int64_t CountsAt(Nanos t) const;

  const Clock& clock_;
  int64_t baseCounts_ = 0;  // timer input counts since midnight at show time baseTime_
  Nanos baseTime_{0};
  mutable Tick tick_;
};

}  // namespace machine
