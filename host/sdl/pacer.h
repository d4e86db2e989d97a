#pragma once

#include "platform/machine/clock.h"

namespace host {

// Real time as the pacer sees it, so that tests can stand in for it.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual machine::Nanos Now() const = 0;
  virtual void SleepUntil(machine::Nanos when) = 0;
};

class SteadyWallClock final : public WallClock {
 public:
  machine::Nanos Now() const override;
  void SleepUntil(machine::Nanos when) override;
};

// Holds show time to the wall clock: the machine may run ahead of it only until
// the next frame boundary, where the host sleeps; where it has fallen behind
// (a stall of the host), show time is pulled up.
class Pacer {
 public:
  static constexpr machine::Nanos kTolerance = std::chrono::milliseconds(1);

  Pacer(machine::Clock& clock, WallClock& wall) : clock_(clock), wall_(wall) {}

  // Show time `now` is the wall clock's now.
  void Start() { wallAtShowZero_ = wall_.Now() - clock_.Now(); }
  void AtFrame();

 private:
  machine::Clock& clock_;
  WallClock& wall_;
  machine::Nanos wallAtShowZero_{0};
};

}  // namespace host
