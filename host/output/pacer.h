#pragma once

#include <optional>

#include "platform/machine/clock.h"

namespace host {

// Real time as a host with a viewer has it, so that tests and the page can stand in for it.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual machine::Nanos Now() const = 0;
  virtual void SleepUntil(machine::Nanos when) = 0;
  // Returns once the viewer has given input, at `until` if given, or sooner.
  virtual void WaitForInput(std::optional<machine::Nanos> until) = 0;
};

// Holds show time to the wall clock at the frame boundaries: ahead of it by more
// than `ahead`, the host sleeps until it is due; behind by more than `behind`
// (a stall of the host), show time is to be pulled up to it.
class Pacer {
 public:
  Pacer(WallClock& wall, machine::Nanos ahead, machine::Nanos behind)
      : wall_(wall), ahead_(ahead), behind_(behind) {}

  // Show time `now` is the wall clock's now.
  void Start(machine::Nanos now) { wallAtShowZero_ = wall_.Now() - now; }
  // At the frame boundary `now`: the show time to pull up to, if any.
  std::optional<machine::Nanos> AtFrame(machine::Nanos now);

 private:
  WallClock& wall_;
  machine::Nanos ahead_, behind_;
  machine::Nanos wallAtShowZero_{0};
};

}  // namespace host
