#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace machine {

using Nanos = std::chrono::duration<int64_t, std::nano>;

constexpr Nanos FromSeconds(double seconds) {
  return Nanos{static_cast<int64_t>(seconds * 1e9 + (seconds < 0 ? -0.5 : 0.5))};
}
constexpr double ToSeconds(Nanos t) { return static_cast<double>(t.count()) / 1e9; }

// Show time `now`: it moves only by the costs that the program is charged, and
// devices schedule their delayed effects as events on it.
class Clock {
 public:
  Nanos Now() const { return now_; }

  // Most charges fire nothing: those stay inline, the rest go the long way.
  void Advance(Nanos cost) { AdvanceTo(now_ + cost); }
  void AdvanceTo(Nanos when) {
    ++charges_;
    if (when >= nextDue_) FireDueEvents(when);
    now_ = std::max(now_, when);
  }

  using Action = std::function<void()>;
  using EventId = uint64_t;
  EventId Schedule(Nanos when, Action action);
  // An event that only looks at the machine (a screenshot, the end of a run at
  // a set time): a busy wait does not wake for it, so that the show is the same
  // with it or without it. It fires as show time passes it.
  void ScheduleLook(Nanos when, Action action);
  void Cancel(EventId event);
  // The next event that a busy wait wakes for.
  Nanos NextEventTime() const;

  // A poll that keeps reading the same value with nothing else charged in between
  // is a busy wait: after a few rounds the clock skips ahead to the next moment
  // anything can change (the earlier of `changesAt` and the next event). A short
  // cycle of polls that repeats with the same values (a clock reading and a status
  // read in one loop) counts the same way, waking at the earliest of its changes.
  void NotePoll(const void* site, uint32_t value, Nanos changesAt = Nanos::max());

 private:
  struct Event {
    Nanos when;
    uint64_t order;
    Action action;
  };
  void FireDueEvents(Nanos until);
  void NoteNextDue();

  Nanos now_{0};
  uint64_t charges_ = 0;
  uint64_t nextOrder_ = 0;
  std::vector<Event> events_;  // a heap, earliest first
  std::vector<Event> looks_;   // the same, of the events that only look
  Nanos nextDue_ = Nanos::max();

  struct Poll {
    const void* site;
    uint32_t value;
    Nanos changesAt;
  };
  // The length of the shortest cycle that the latest polls repeat often enough, or 0.
  size_t RepeatingCycle() const;

  std::vector<Poll> polls_;  // the latest polls, each one charge after the one before
  uint64_t pollCharges_ = 0;
};

}  // namespace machine
