/*
 * Keeps the display's frame boundaries going as a clock event that schedules its own successor.
 * The stretches record where the period changed, so that BoundaryFrom can also answer for past
 * times.
 */
#include "platform/machine/machine.h"

#include <algorithm>

namespace machine {

Machine::Machine(const MachineConfig& config)
    : timeOfDay(clock, config.timeOfDayAtStart), speed(config.speed) {
  if (config.soundCard) soundCard.emplace(*config.soundCard, clock, ports, dma, pic);
  stretches_.push_back({Nanos{0}, FramePeriod()});
  ScheduleFrame(FramePeriod());
}

void Machine::ScheduleFrame(Nanos when) {
  nextFrameAt_ = when;
  nextFrame_ = clock.Schedule(when, [this, when] {
    KeepPeriodFrom(when);
    // Scheduled before the listeners run, so that NextFrameAt already gives them the following
    // boundary.
    ScheduleFrame(when + FramePeriod());
    for (auto& [number, listener] : frameListeners_) listener();
    if (frameCheck_) frameCheck_();
  });
}

Nanos Machine::FramePeriod() const { return FromSeconds(1.0 / video.Geometry().refreshHz); }

// The mode in force at a boundary sets the period to the next.
void Machine::KeepPeriodFrom(Nanos boundary) {
  if (Nanos period = FramePeriod(); period != stretches_.back().period)
    stretches_.push_back({boundary, period});
}

Nanos Machine::BoundaryFrom(Nanos at) const {
  auto after = std::upper_bound(stretches_.begin(), stretches_.end(), at,
                                [](Nanos t, const Stretch& stretch) { return t < stretch.from; });
  const Stretch& stretch = *std::prev(after);
  // Rounds up to a boundary: with a period of 10 from 0, 21 gives 30 and 20 stays 20.
  return stretch.from + stretch.period * ((at - stretch.from + stretch.period - Nanos{1}) / stretch.period);
}

void Machine::SkipUnwatchedFrames(Nanos stepCost) {
  Nanos period = FramePeriod();
  if (!frameListeners_.empty() || stepCost >= period) return;
  // Skipped boundaries never run the handler, so a changed period must be recorded here.
  KeepPeriodFrom(nextFrameAt_);
  clock.Cancel(nextFrame_);
  Nanos other = clock.NextEventTime();
  Nanos last = nextFrameAt_;
  // Stays strictly before the other event: from 100 with period 10, an event at 125 gives 120, and
  // one at 120 gives 110.
  if (other != Nanos::max() && other > last) last += period * ((other - last - Nanos{1}) / period);
  ScheduleFrame(last);
}

int Machine::AddFrameListener(std::function<void()> listener, bool first) {
  frameListeners_.emplace(first ? frameListeners_.begin() : frameListeners_.end(), nextListener_,
                          std::move(listener));
  return nextListener_++;
}

void Machine::RemoveFrameListener(int number) {
  std::erase_if(frameListeners_, [number](const auto& entry) { return entry.first == number; });
}

}  // namespace machine
