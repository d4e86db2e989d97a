#include "platform/machine/machine.h"

namespace machine {

Machine::Machine(const MachineConfig& config)
    : timeOfDay(clock, config.timeOfDayAtStart), speed(config.speed) {
  if (config.soundCard) soundCard.emplace(*config.soundCard, clock, ports, dma, pic);
  ScheduleFrame(FromSeconds(1.0 / video.Geometry().refreshHz));
}

void Machine::ScheduleFrame(Nanos when) {
  clock.Schedule(when, [this, when] {
    ScheduleFrame(when + FromSeconds(1.0 / video.Geometry().refreshHz));
    if (frameListener_) frameListener_();
  });
}

}  // namespace machine
