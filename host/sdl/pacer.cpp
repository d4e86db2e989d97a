/*
 * Ties show time to wall time by one offset, which Start must set before the first AtFrame.
 */
#include "host/sdl/pacer.h"

#include <thread>

namespace host {

machine::Nanos SteadyWallClock::Now() const {
  return std::chrono::duration_cast<machine::Nanos>(std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyWallClock::SleepUntil(machine::Nanos when) {
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(when)));
}

void Pacer::AtFrame() {
  machine::Nanos due = wallAtShowZero_ + clock_.Now();
  machine::Nanos wall = wall_.Now();
  // With the offset at 100 ms and show time at 50, due is 150: wall 140 sleeps, 149 does nothing,
  // 170 moves show time to 70.
  if (due - wall > kTolerance) {
    wall_.SleepUntil(due);
  } else if (wall - due > kTolerance) {
    clock_.AdvanceTo(wall - wallAtShowZero_);
  }
}

}  // namespace host
