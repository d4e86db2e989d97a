#pragma once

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

  void Advance(Nanos cost);
  void AdvanceTo(Nanos when);

  using Action = std::function<void()>;
  void Schedule(Nanos when, Action action);
  Nanos NextEventTime() const;

  // A poll that keeps reading the same value with nothing else charged in between
  // is a busy wait: after a few rounds the clock skips ahead to the next moment
  // anything can change (the earlier of `changesAt` and the next event).
  void NotePoll(const void* site, uint32_t value, Nanos changesAt = Nanos::max());

 private:
  struct Event {
    Nanos when;
    uint64_t order;
    Action action;
  };
  void FireDueEvents(Nanos until);

  Nanos now_{0};
  uint64_t charges_ = 0;
  uint64_t nextOrder_ = 0;
  std::vector<Event> events_;  // a heap, earliest first

  const void* pollSite_ = nullptr;
  uint32_t pollValue_ = 0;
  uint64_t pollCharges_ = 0;
  int pollRepeats_ = 0;
};

}  // namespace machine
