/*
 * Times waits on a clock that starts again at midnight: a negative difference gets a day added, so
 * from 86399 to 1 is 2 seconds.
 */
#include "sound/card_wait.h"

#include "platform/clock.h"
#include "platform/program_end.h"

namespace {

constexpr double kSecondsPerDay = 86400;

}  // namespace

double ClockSecondsSince(const float& start) {
  double elapsed = static_cast<double>(ReadClock()) - static_cast<double>(start);
  return elapsed < 0 ? elapsed + kSecondsPerDay : elapsed;
}

void CardWaitLimit::Check() {
  // The first call only takes the start time and cannot fail.
  if (!started_) {
    start_ = ReadClock();
    started_ = true;
  } else if (ClockSecondsSince(start_) > seconds_) {
    FailWithMessage("SoundBlaster Card Would Not Play!");
  }
}
