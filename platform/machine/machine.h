#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/machine/clock.h"
#include "platform/machine/dma_controller.h"
#include "platform/machine/interrupt_controller.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/memory.h"
#include "platform/machine/port_bus.h"
#include "platform/machine/sound_card.h"
#include "platform/machine/speed.h"
#include "platform/machine/time_of_day.h"
#include "platform/machine/video.h"

namespace machine {

struct MachineConfig {
  double timeOfDayAtStart = 12 * 3600;  // seconds since midnight
  SpeedModel speed = SpeedModel::Period();
  std::optional<SoundCardSettings> soundCard = SoundCardSettings{};  // absent: no card fitted
};

// The emulated PC: one clock, memory, the port bus and the devices on it.
class Machine {
 public:
  explicit Machine(const MachineConfig& config);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Clock clock;
  Memory memory;
  PortBus ports{clock};
  Video video{memory, ports};
  KeyBuffer keys;
  TimeOfDay timeOfDay;
  SpeedModel speed;
  DmaController dma{ports, memory, clock};
  InterruptController pic{ports};
  std::optional<SoundCard> soundCard;  // absent when the machine has no card

  // Called at every display frame boundary of show time, at the refresh rate of
  // the mode in force, in the order added; the window host presents and paces
  // here, the video takes its pictures. A listener that only looks goes
  // `first`, before one that moves show time on (the window's pacing) can.
  // Gives the number to remove it by.
  int AddFrameListener(std::function<void()> listener, bool first = false);
  void RemoveFrameListener(int number);
  // Called at the frame boundaries that come round, without watching them: a
  // wait may still skip those before its next other event. The show session
  // looks for a request to stop here.
  void SetFrameCheck(std::function<void()> check) { frameCheck_ = std::move(check); }

  // For a wait that looks again after every event, each look costing `stepCost`:
  // while nobody listens, the frame boundaries before the next other event change
  // nothing, so the pending one moves to the last of them, where stepping through
  // them one by one would have left it.
  void SkipUnwatchedFrames(Nanos stepCost);
  // The show time of the next frame boundary: at a boundary, the one after it.
  Nanos NextFrameAt() const { return nextFrameAt_; }
  // The first frame boundary at or after show time `at`, up to the next one
  // (0 counts as one, as the display the machine starts with): the one whose
  // picture first has what the program had drawn by `at`. Boundaries that
  // nobody watched count as well.
  Nanos BoundaryFrom(Nanos at) const;

 private:
  void ScheduleFrame(Nanos when);
  Nanos FramePeriod() const;
  void KeepPeriodFrom(Nanos boundary);
  // The boundaries `period` apart from `from`, until the next stretch's `from`.
  struct Stretch {
    Nanos from, period;
  };
  std::vector<Stretch> stretches_;
  std::vector<std::pair<int, std::function<void()>>> frameListeners_;
  int nextListener_ = 0;
  std::function<void()> frameCheck_;
  Nanos nextFrameAt_{};
  Clock::EventId nextFrame_ = 0;
};

}  // namespace machine
