// The program's records reach the run that booted the platform last, and only
// while that run's listeners live.
#include "platform/timeline.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/booted_machine.h"

namespace {

using testing_support::BootedMachine;
using testing_support::FastMachine;

TEST(Timeline, TheRunBootedLastHearsTheRecordsAndNoOtherRun) {
  std::optional<BootedMachine> first{std::in_place, FastMachine()};
  int heardFirst = 0, heardSecond = 0;
  timeline::Listening one(*first->listeners, [&](const timeline::Entry&) { ++heardFirst; });
  timeline::Record("clear");
  EXPECT_EQ(heardFirst, 1);

  {
    BootedMachine second{FastMachine()};
    timeline::Listening two(*second.listeners, [&](const timeline::Entry& entry) {
      ++heardSecond;
      EXPECT_EQ(entry.event, "clear");
    });
    timeline::Record("clear");
    EXPECT_EQ(heardSecond, 1);
    EXPECT_EQ(heardFirst, 1) << "a run that looks ahead is not heard by the one under way";
  }
  // The run booted last is gone: its records go nowhere until the next boot.
  timeline::Record("clear", machine::Nanos{0});
  EXPECT_EQ(heardFirst, 1);
  EXPECT_EQ(heardSecond, 1);

  platform::Boot(**first, {}, *first->listeners);
  timeline::Record("clear");
  EXPECT_EQ(heardFirst, 2);
}

}  // namespace
