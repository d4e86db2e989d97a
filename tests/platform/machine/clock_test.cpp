/*
 * Checks a simulated clock, whose time moves only when a test charges it. Advance moves time on
 * and fires the events that fall due on the way. NotePoll reports that a loop has looked at a
 * value and when that value will next change; once the same look repeats, the clock jumps ahead
 * instead of letting the loop spin, but not past an event.
 */
#include "platform/machine/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using machine::Clock;
using machine::Nanos;

TEST(Clock, FiresEventsInTimeOrderAtTheirOwnTime) {
  Clock clock;
  std::vector<std::pair<int, int64_t>> fired;
  // Scheduled first but due last. The two events at 100 fire in the order they were scheduled, and
  // each sees its own due time as Now, not the 250 where the advance ends.
  clock.Schedule(Nanos{300}, [&] { fired.push_back({3, clock.Now().count()}); });
  clock.Schedule(Nanos{100}, [&] { fired.push_back({1, clock.Now().count()}); });
  clock.Schedule(Nanos{100}, [&] { fired.push_back({2, clock.Now().count()}); });
  clock.Advance(Nanos{250});
  EXPECT_EQ(fired, (std::vector<std::pair<int, int64_t>>{{1, 100}, {2, 100}}));
  EXPECT_EQ(clock.Now(), Nanos{250});
  clock.Advance(Nanos{50});
  EXPECT_EQ(fired.back(), (std::pair<int, int64_t>{3, 300}));
}

TEST(Clock, ACancelledEventNeitherFiresNorWakes) {
  Clock clock;
  std::vector<int> fired;
  clock.Schedule(Nanos{300}, [&] { fired.push_back(3); });
  Clock::EventId early = clock.Schedule(Nanos{100}, [&] { fired.push_back(1); });
  clock.Schedule(Nanos{200}, [&] { fired.push_back(2); });
  clock.Cancel(early);
  EXPECT_EQ(clock.NextEventTime(), Nanos{200});
  clock.Advance(Nanos{1000});
  EXPECT_EQ(fired, (std::vector<int>{2, 3}));
}

TEST(Clock, EventsMayScheduleFurtherEventsThatFallDueInTheSameAdvance) {
  Clock clock;
  int count = 0;
  std::function<void()> tick = [&] {
    // The ticks come at 10, 20, 30, 40 and 50, all within one Advance; the fifth schedules no
    // more.
    if (++count < 5) clock.Schedule(clock.Now() + Nanos{10}, tick);
  };
  clock.Schedule(Nanos{10}, tick);
  clock.Advance(Nanos{1000});
  EXPECT_EQ(count, 5);
}

TEST(Clock, RepeatedIdenticalPollSkipsToTheNextChange) {
  Clock clock;
  // Its address identifies the place that polls; the value is not used.
  static const char site = 0;
  for (int i = 0; i < 10; ++i) {
    clock.Advance(Nanos{5});
    clock.NotePoll(&site, 7, Nanos{10'000});
  }
  // The ten charges add up to only 50 ns, so reaching 10,000 takes a skip.
  EXPECT_GE(clock.Now(), Nanos{10'000});
  EXPECT_LT(clock.Now(), Nanos{10'100});
}

TEST(Clock, PollSkipStopsAtAnEarlierEvent) {
  Clock clock;
  bool fired = false;
  clock.Schedule(Nanos{500}, [&] { fired = true; });
  static const char site = 0;
  for (int i = 0; i < 12; ++i) {
    clock.Advance(Nanos{5});
    clock.NotePoll(&site, 7, Nanos{10'000});
  }
  EXPECT_TRUE(fired);
  // Twelve charges make 60 ns, so the clock skipped to the event at 500 and went no further
  // towards 10,000.
  EXPECT_GE(clock.Now(), Nanos{500});
  EXPECT_LT(clock.Now(), Nanos{600});
}

// A look (a screenshot) fires on the way, in time order with the others, and
// the wait ends where it ends without it.
TEST(Clock, APollSkipPassesALookAndFiresItInItsPlace) {
  std::vector<int> fired;
  Nanos endsWithout{0}, endsWith{0};
  for (bool look : {false, true}) {
    Clock clock;
    if (look) clock.ScheduleLook(Nanos{500}, [&] { fired.push_back(1); });
    clock.Schedule(Nanos{500}, [&] { fired.push_back(2); });
    static const char site = 0;
    for (int i = 0; i < 30; ++i) {
      clock.Advance(Nanos{5});
      clock.NotePoll(&site, 7, Nanos{10'000});
    }
    (look ? endsWith : endsWithout) = clock.Now();
  }
  EXPECT_EQ(endsWith, endsWithout);
  // The first 2 is from the pass without a look. In the second pass both are due at 500, and the
  // look, scheduled first, fires first.
  EXPECT_EQ(fired, (std::vector<int>{2, 1, 2}));
}

TEST(Clock, PollsWithWorkBetweenOrAChangingValueAreNoBusyWait) {
  struct Case {
    const char* what;
    Nanos workBetween;
    bool valueChanges;
  };
  const Case cases[] = {
      {"other work charged between the polls", Nanos{5}, false},
      {"a value that changes at each poll", Nanos{0}, true},
  };
  for (const Case& c : cases) {
    Clock clock;
    static const char site = 0;
    for (uint32_t i = 0; i < 10; ++i) {
      clock.Advance(Nanos{5});
      clock.Advance(c.workBetween);
      clock.NotePoll(&site, c.valueChanges ? i : 7, Nanos{10'000});
    }
    // Exactly the time charged, 100 ns with work between and 50 ns with a changing value, so
    // nothing was skipped.
    EXPECT_EQ(clock.Now(), 10 * (Nanos{5} + c.workBetween)) << c.what;
  }
}

}  // namespace
