/*
 * Moves show time forward and fires what falls due on the way, from two heaps: events, and looks
 * that only observe the machine. nextDue_ holds the earlier of the two heads, so a change to
 * either heap must be followed by NoteNextDue, or AdvanceTo would pass over the entry. NotePoll
 * finds busy waits and jumps over them.
 */
#include "platform/machine/clock.h"

#include <algorithm>

namespace machine {
namespace {

constexpr size_t kPollRepeatsBeforeSkip = 8;
constexpr size_t kLongestPollCycle = 4;
// Room for the longest cycle once and its eight repeats: 4 x 9 = 36 polls.
constexpr size_t kPollsKept = kLongestPollCycle * (kPollRepeatsBeforeSkip + 1);

// The standard heaps keep the greatest element in front, so comparing by "later" puts the earliest
// there; equal times fire in the order they were scheduled.
bool Later(const auto& a, const auto& b) { return a.when != b.when ? a.when > b.when : a.order > b.order; }

}  // namespace

void Clock::NoteNextDue() {
  nextDue_ = Nanos::max();
  if (!events_.empty()) nextDue_ = events_.front().when;
  if (!looks_.empty()) nextDue_ = std::min(nextDue_, looks_.front().when);
}

// Both kinds in the order they were scheduled for.
void Clock::FireDueEvents(Nanos until) {
  while (nextDue_ <= until) {
    bool look = events_.empty() || (!looks_.empty() && Later(events_.front(), looks_.front()));
    auto& heap = look ? looks_ : events_;
    std::pop_heap(heap.begin(), heap.end(), Later<Event, Event>);
    Event event = std::move(heap.back());
    heap.pop_back();
    // Done before the action runs, since the action may itself schedule, cancel or advance.
    NoteNextDue();
    now_ = std::max(now_, event.when);
    event.action();
  }
}

Clock::EventId Clock::Schedule(Nanos when, Action action) {
  events_.push_back({when, nextOrder_, std::move(action)});
  std::push_heap(events_.begin(), events_.end(), Later<Event, Event>);
  NoteNextDue();
  return nextOrder_++;
}

void Clock::ScheduleLook(Nanos when, Action action) {
  looks_.push_back({when, nextOrder_++, std::move(action)});
  std::push_heap(looks_.begin(), looks_.end(), Later<Event, Event>);
  NoteNextDue();
}

void Clock::Cancel(EventId event) {
  if (std::erase_if(events_, [event](const Event& e) { return e.order == event; }))
    std::make_heap(events_.begin(), events_.end(), Later<Event, Event>);
  NoteNextDue();
}

Nanos Clock::NextEventTime() const { return events_.empty() ? Nanos::max() : events_.front().when; }

void Clock::NotePoll(const void* site, uint32_t value, Nanos changesAt) {
  // Exactly one charge, the poll's own, may lie between two polls; any other work starts the count
  // again.
  if (charges_ != pollCharges_ + 1) polls_.clear();
  if (polls_.size() == kPollsKept) polls_.erase(polls_.begin());
  polls_.push_back({site, value, changesAt});
  if (size_t cycle = RepeatingCycle()) {
    Nanos wake = NextEventTime();
    for (size_t i = polls_.size() - cycle; i < polls_.size(); ++i) wake = std::min(wake, polls_[i].changesAt);
    if (wake != Nanos::max() && wake > now_) AdvanceTo(wake);
    polls_.erase(polls_.begin(), polls_.end() - 1);
  }
  // Taken after the jump, which counts as a charge too, so that the next poll still follows on.
  pollCharges_ = charges_;
}

size_t Clock::RepeatingCycle() const {
  for (size_t cycle = 1; cycle <= kLongestPollCycle; ++cycle) {
    size_t span = cycle * (kPollRepeatsBeforeSkip + 1);
    if (span > polls_.size()) return 0;
    bool repeats = true;
    // For a cycle of 2 the last 18 polls count: each of the latest 16 must match the one two
    // before it.
    for (size_t i = polls_.size() - span + cycle; repeats && i < polls_.size(); ++i)
      repeats = polls_[i].site == polls_[i - cycle].site && polls_[i].value == polls_[i - cycle].value;
    if (repeats) return cycle;
  }
  return 0;
}

}  // namespace machine
