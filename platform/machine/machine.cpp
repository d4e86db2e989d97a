#include "platform/machine/machine.h"

namespace machine {

Machine::Machine(const MachineConfig& config)
    : timeOfDay(clock, config.timeOfDayAtStart), speed(config.speed) {
  if (config.soundCard) soundCard.emplace(*config.soundCard, clock, ports, dma, pic);
  ScheduleFrame(FromSeconds(1.0 / video.Geometry().refreshHz));
}

void Machine::ScheduleFrame(Nanos when) {
  nextFrameAt_ = when;
  nextFrame_ = clock.Schedule(when, [this, when] {
    ScheduleFrame(when + FramePeriod());
    if (frameListener_) frameListener_();
  });
}

Nanos Machine::FramePeriod() const { return FromSeconds(1.0 / video.Geometry().refreshHz); }

void Machine::SkipUnwatchedFrames(Nanos stepCost) {
  Nanos period = FramePeriod();
  if (frameListener_ || stepCost >= period) return;
  clock.Cancel(nextFrame_);
  Nanos other = clock.NextEventTime();
  Nanos last = nextFrameAt_;
  if (other != Nanos::max() && other > last) last += period * ((other - last - Nanos{1}) / period);
  ScheduleFrame(last);
}

}  // namespace machine
