#include "platform/clock.h"

#include <bit>

#include "platform/system.h"

float ReadClock() {
  auto& pc = platform::Pc();
  platform::Charge(pc.speed.clockRead);
  machine::DosTime time = pc.timeOfDay.Now();
  long double hundredths = ((time.hours * 60 + time.minutes) * 60 + time.seconds) * 100 + time.hundredths;
  auto reading = static_cast<float>(hundredths / 100);
  static const char site = 0;
  pc.clock.NotePoll(&site, std::bit_cast<uint32_t>(reading), pc.timeOfDay.NextTick());
  return reading;
}
