/*
 * Adds the offset set by Start to turn show time into wall time, so Start must come before the
 * first AtFrame.
 */
#include "host/output/pacer.h"

namespace host {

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
