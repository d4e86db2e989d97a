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
    for (auto& [number, listener] : frameListeners_) listener();
    if (frameCheck_) frameCheck_();
  });
}

Nanos Machine::FramePeriod() const { return FromSeconds(1.0 / video.Geometry().refreshHz); }

void Machine::SkipUnwatchedFrames(Nanos stepCost) {
  Nanos period = FramePeriod();
  if (!frameListeners_.empty() || stepCost >= period) return;
  clock.Cancel(nextFrame_);
  Nanos other = clock.NextEventTime();
  Nanos last = nextFrameAt_;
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
