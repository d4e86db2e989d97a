#include "platform/machine/time_of_day.h"

#include <cmath>

namespace machine {

void TimeOfDay::Set(double secondsSinceMidnight) {
  baseTime_ = clock_.Now();
  baseCounts_ = std::llround(secondsSinceMidnight * kTicksPerDay / kSecondsPerDay * kCountsPerTick);
}

constexpr int64_t kNanosPerSecond = 1'000'000'000;

// Whole seconds and the rest apart, so that long runs cannot overflow.
int64_t TimeOfDay::CountsAt(Nanos t) const {
  int64_t elapsed = (t - baseTime_).count();
  return baseCounts_ + elapsed / kNanosPerSecond * kTimerHz +
         elapsed % kNanosPerSecond * kTimerHz / kNanosPerSecond;
}

DosTime TimeOfDay::Now() const {
  int64_t hundredths = TicksSinceMidnight() * kSecondsPerDay * 100 / kTicksPerDay;
  return {static_cast<int>(hundredths / 360000), static_cast<int>(hundredths / 6000 % 60),
          static_cast<int>(hundredths / 100 % 60), static_cast<int>(hundredths % 100)};
}

Nanos TimeOfDay::NextTick() const {
  int64_t counts = CountsAt(clock_.Now());
  int64_t needed = (counts / kCountsPerTick + 1) * kCountsPerTick - baseCounts_;
  int64_t nanos =
      needed / kTimerHz * kNanosPerSecond + (needed % kTimerHz * kNanosPerSecond + kTimerHz - 1) / kTimerHz;
  return baseTime_ + Nanos{nanos};
}

}  // namespace machine
