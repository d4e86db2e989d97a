#pragma once

#include "host/output/pacer.h"

namespace host {

// The steady clock, and the window's events as the viewer's input.
class WindowClock final : public WallClock {
 public:
  machine::Nanos Now() const override;
  void SleepUntil(machine::Nanos when) override;
  // Wakes at least every so often to look for a stop signal or a lost display.
  void WaitForInput(std::optional<machine::Nanos> until) override;
};

}  // namespace host
