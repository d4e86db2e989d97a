#include "platform/machine/time_of_day.h"

#include <cmath>

namespace machine {

void TimeOfDay::Set(double secondsSinceMidnight) {
  baseTime_ = clock_.Now();
  baseCounts_ = std::llround(secondsSinceMidnight * kTicksPerDay / kSecondsPerDay * kCountsPerTick);
  tick_ = Tick{};
}

constexpr int64_t kNanosPerSecond = 1'000'000'000;

// Whole seconds and the rest apart, so that long runs cannot overflow.
int64_t TimeOfDay::CountsAt(Nanos t) const {
  int64_t elapsed = (t - baseTime_).count();
  return baseCounts_ + elapsed / kNanosPerSecond * kTimerHz +
         elapsed % kNanosPerSecond * kTimerHz / kNanosPerSecond;
}

// The tick that is in hand at `t`, from `t` on: the clock only moves forward.
TimeOfDay::Tick TimeOfDay::TickAt(Nanos t) const {
  int64_t counts = CountsAt(t);
  Tick tick;
  int64_t ticks = counts / kCountsPerTick % kTicksPerDay;
  int64_t hundredths = ticks * kSecondsPerDay * 100 / kTicksPerDay;
  tick.time = {static_cast<int>(hundredths / 360000), static_cast<int>(hundredths / 6000 % 60),
               static_cast<int>(hundredths / 100 % 60), static_cast<int>(hundredths % 100)};
  tick.start = t;
  int64_t needed = (counts / kCountsPerTick + 1) * kCountsPerTick - baseCounts_;
  int64_t nanos =
      needed / kTimerHz * kNanosPerSecond + (needed % kTimerHz * kNanosPerSecond + kTimerHz - 1) / kTimerHz;
  tick.end = baseTime_ + Nanos{nanos};
  return tick;
}

}  // namespace machine
