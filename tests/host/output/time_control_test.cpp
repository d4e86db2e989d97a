// Show time held to a wall clock and moved by the viewer: pacing, pause, frame
// steps, seeks and scenes, on a fake wall clock, exactly and without sleeping.
#include "host/output/time_control.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using machine::Nanos;
using namespace std::chrono_literals;

class FakeWall : public host::WallClock {
 public:
  Nanos Now() const override { return now; }
  void SleepUntil(Nanos when) override {
    sleptUntil = when;
    now = when;
  }
  void WaitForInput(std::optional<Nanos> until) override { now = until.value_or(now); }
  Nanos now{5s};
  std::optional<Nanos> sleptUntil;
};

struct PaceCase {
  Nanos wallAfterStart;  // when the frame boundary comes
  Nanos showAtBoundary;
  std::optional<Nanos> sleepsTo;  // after the start
  Nanos showAfter;
};

TEST(Pacer, SleepsWhenAheadAndPullsShowTimeUpWhenBehind) {
  const PaceCase cases[] = {
      {2ms, 14ms, 14ms, 14ms},              // ahead: wait for the wall clock
      {30ms, 14ms, std::nullopt, 30ms},     // behind: show time catches up
      {14500us, 14ms, std::nullopt, 14ms},  // within the tolerance: neither
      {13500us, 14ms, std::nullopt, 14ms},
  };
  for (const auto& c : cases) {
    FakeWall wall;
    host::Pacer pacer(wall, 1ms, 1ms);
    Nanos start = wall.now;
    pacer.Start(Nanos{0});
    wall.now = start + c.wallAfterStart;
    auto pulledUpTo = pacer.AtFrame(c.showAtBoundary);
    EXPECT_EQ(wall.sleptUntil, c.sleepsTo ? std::optional(start + *c.sleepsTo) : std::nullopt)
        << "boundary at " << c.showAtBoundary.count() << " ns, wall at " << c.wallAfterStart.count();
    EXPECT_EQ(pulledUpTo.value_or(c.showAtBoundary), c.showAfter);
  }
}

}  // namespace
