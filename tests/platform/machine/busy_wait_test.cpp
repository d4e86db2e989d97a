// The clock's busy-wait skip over a short cycle of polls, such as a loop that
// reads the time of day and a status port in turn.
#include <gtest/gtest.h>

#include "platform/machine/clock.h"

namespace {

using machine::Clock;
using machine::Nanos;

const char kClockSite = 0, kStatusSite = 0, kThirdSite = 0;

// Runs `rounds` passes of a loop polling the sites in turn, each after one charge.
void Loop(Clock& clock, int rounds, std::initializer_list<std::pair<const char*, Nanos>> polls,
          bool valueChanges = false) {
  for (int round = 0; round < rounds; ++round)
    for (auto [site, changesAt] : polls) {
      clock.Advance(Nanos{10});
      clock.NotePoll(site, valueChanges ? static_cast<uint32_t>(round) : 1, changesAt);
    }
}

TEST(BusyWait, CycleOfPollsSkipsToTheEarliestChangeOfAnyOfThem) {
  for (auto polls :
       {std::initializer_list<std::pair<const char*, Nanos>>{{&kClockSite, Nanos{1'000'000}},
                                                             {&kStatusSite, Nanos{500'000}}},
        {{&kClockSite, Nanos{1'000'000}}, {&kStatusSite, Nanos::max()}, {&kThirdSite, Nanos{500'000}}}}) {
    Clock clock;
    Loop(clock, 8, polls);
    EXPECT_LT(clock.Now(), Nanos{1000});
    Loop(clock, 1, polls);
    EXPECT_EQ(clock.Now(), Nanos{500'000});
  }
}

TEST(BusyWait, CycleStopsAtAnEarlierEvent) {
  Clock clock;
  bool fired = false;
  clock.Schedule(Nanos{300'000}, [&] { fired = true; });
  Loop(clock, 10, {{&kClockSite, Nanos{1'000'000}}, {&kStatusSite, Nanos::max()}});
  EXPECT_TRUE(fired);
  EXPECT_LT(clock.Now(), Nanos{301'000});
}

TEST(BusyWait, CycleWhoseValuesChangeOrWithWorkInBetweenIsNoBusyWait) {
  Clock changing;
  Loop(changing, 20, {{&kClockSite, Nanos{1'000'000}}, {&kStatusSite, Nanos{500'000}}}, true);
  EXPECT_EQ(changing.Now(), Nanos{400});

  Clock working;
  for (int round = 0; round < 20; ++round) {
    working.Advance(Nanos{10});
    working.NotePoll(&kClockSite, 1, Nanos{1'000'000});
    working.Advance(Nanos{10});
    working.Advance(Nanos{10});  // other work
    working.NotePoll(&kStatusSite, 1, Nanos{500'000});
  }
  EXPECT_EQ(working.Now(), Nanos{600});
}

TEST(BusyWait, CycleLongerThanFourPollsIsNotRecognised) {
  Clock clock;
  const char sites[5] = {};
  for (int round = 0; round < 20; ++round)
    for (const char& site : sites) {
      clock.Advance(Nanos{10});
      clock.NotePoll(&site, 1, Nanos{500'000});
    }
  EXPECT_EQ(clock.Now(), Nanos{1000});
}

}  // namespace
