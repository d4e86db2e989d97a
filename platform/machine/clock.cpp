#include "platform/machine/clock.h"

#include <algorithm>

namespace machine {
namespace {

constexpr int kPollRepeatsBeforeSkip = 8;

bool Later(const auto& a, const auto& b) { return a.when != b.when ? a.when > b.when : a.order > b.order; }

}  // namespace

void Clock::Advance(Nanos cost) { AdvanceTo(now_ + cost); }

void Clock::AdvanceTo(Nanos when) {
  ++charges_;
  FireDueEvents(when);
  now_ = std::max(now_, when);
}

void Clock::FireDueEvents(Nanos until) {
  while (!events_.empty() && events_.front().when <= until) {
    std::pop_heap(events_.begin(), events_.end(), Later<Event, Event>);
    Event event = std::move(events_.back());
    events_.pop_back();
    now_ = std::max(now_, event.when);
    event.action();
  }
}

void Clock::Schedule(Nanos when, Action action) {
  events_.push_back({when, nextOrder_++, std::move(action)});
  std::push_heap(events_.begin(), events_.end(), Later<Event, Event>);
}

Nanos Clock::NextEventTime() const { return events_.empty() ? Nanos::max() : events_.front().when; }

void Clock::NotePoll(const void* site, uint32_t value, Nanos changesAt) {
  bool sameWait = site == pollSite_ && value == pollValue_ && charges_ == pollCharges_ + 1;
  pollRepeats_ = sameWait ? pollRepeats_ + 1 : 0;
  pollSite_ = site;
  pollValue_ = value;
  if (pollRepeats_ >= kPollRepeatsBeforeSkip) {
    Nanos wake = std::min(changesAt, NextEventTime());
    if (wake != Nanos::max() && wake > now_) AdvanceTo(wake);
    pollRepeats_ = 0;
  }
  pollCharges_ = charges_;
}

}  // namespace machine
