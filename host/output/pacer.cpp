#include "host/output/pacer.h"

#include <thread>

namespace host {

machine::Nanos SteadyWallClock::Now() const {
  return std::chrono::duration_cast<machine::Nanos>(std::chrono::steady_clock::now().time_since_epoch());
}

void SteadyWallClock::SleepUntil(machine::Nanos when) {
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(when)));
}

std::optional<machine::Nanos> Pacer::AtFrame(machine::Nanos now) {
  machine::Nanos due = wallAtShowZero_ + now;
  machine::Nanos wall = wall_.Now();
  if (due - wall > ahead_) {
    wall_.SleepUntil(due);
  } else if (wall - due > behind_) {
    return wall - wallAtShowZero_;
  }
  return std::nullopt;
}

}  // namespace host
