#include "platform/clock.h"

#include <bit>

#include "platform/system.h"

float ReadClock() {
  auto& pc = platform::Pc();
  platform::Charge(pc.speed.clockRead);
  machine::DosTime time = pc.timeOfDay.Now();
  int hundredths = ((time.hours * 60 + time.minutes) * 60 + time.seconds) * 100 + time.hundredths;
  // Below 2^24, so exact as a float: the float division gives, for every
  // reading of a day, the float that a wider division rounded to float gives.
  auto reading = static_cast<float>(hundredths) / 100.0f;
  static const char site = 0;
  pc.clock.NotePoll(&site, std::bit_cast<uint32_t>(reading), pc.timeOfDay.NextTick());
  return reading;
}
