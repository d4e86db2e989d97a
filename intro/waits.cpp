#include "intro/waits.h"

#include "platform/clock.h"
#include "platform/timeline.h"

namespace {

// Start is the reading kept as a double or as a single, as each routine keeps it.
template <typename Start>
void WaitOnClock(Start start, long double seconds) {
  long double passed = 0;
  for (;;) {
    float reading = ReadClock();
    long double elapsed = static_cast<long double>(reading) - start;
    if (elapsed >= seconds) return;
    if (elapsed >= 0) passed = elapsed;
    float check = ReadClock();
    // Midnight, or a clock set back: keep what had passed and go on from the new reading.
    if (check < start) start = static_cast<Start>(check - passed);
  }
}

template <typename Seconds>
void TimedWait(Seconds seconds) {
  machine::Nanos begin = timeline::ShowTime();
  WaitOnClock(static_cast<Seconds>(ReadClock()), seconds);
  timeline::Record("wait", begin,
                   {{"seconds", static_cast<double>(seconds)},
                    {"elapsed", machine::ToSeconds(timeline::ShowTime() - begin)}});
}

}  // namespace

void WaitSeconds(const double& seconds) { TimedWait(seconds); }

void WaitSecondsSingle(const float& seconds) { TimedWait(seconds); }
