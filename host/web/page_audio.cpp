#include "host/web/page_audio.h"

#include <algorithm>
#include <cmath>

#include "host/web/page_bridge.h"

namespace host {

int64_t PageAudio::PositionAt(machine::Nanos t) const {
  return std::llround(machine::ToSeconds(t - origin_) * format_.frameRate * Channels());
}

void PageAudio::Format(const machine::AudioFormat& format) {
  if (started_) {
    // What is left of the old format is sent whole; the new timeline starts where the card starts it.
    int64_t end = std::max(sent_, pendingAt_ + static_cast<int64_t>(pending_.size()));
    SendUpTo(end + (Channels() - end % Channels()) % Channels());
    if (format.channels != Channels()) hold_.fill(hold_[0]);
    started_ = false;
  }
  format_ = format;
}

void PageAudio::Samples(std::span<const uint8_t> samples, machine::Nanos firstSampleAt) {
  if (format_.channels == 0) return;
  if (!started_) {
    started_ = true;
    origin_ = firstSampleAt;
    sent_ = pendingAt_ = 0;
    pending_.clear();
  }
  int64_t expected = pending_.empty() ? sent_ : pendingAt_ + static_cast<int64_t>(pending_.size());
  int64_t at = PositionAt(firstSampleAt);
  if (std::abs(at - expected) <= Channels()) at = expected;
  if (pending_.empty()) {
    pendingAt_ = std::max(at, expected);
  } else {
    // A gap between two runs of samples holds each channel's last level.
    for (int64_t p = expected; p < at; ++p)
      pending_.push_back(pending_.size() >= static_cast<size_t>(Channels())
                             ? pending_[pending_.size() - Channels()]
                             : hold_[p % Channels()]);
  }
  // Samples for moments already sent come too late to be heard in their place.
  size_t late =
      static_cast<size_t>(std::clamp<int64_t>(expected - at, 0, static_cast<int64_t>(samples.size())));
  pending_.insert(pending_.end(), samples.begin() + static_cast<ptrdiff_t>(late), samples.end());
}

void PageAudio::Commit(machine::Nanos upTo) {
  if (!started_) return;
  int64_t target = PositionAt(upTo);
  SendUpTo(target - target % Channels());
}

// Timeline bytes up to `target`: the card's where it played, each channel's last level elsewhere.
void PageAudio::SendUpTo(int64_t target) {
  if (target <= sent_) return;
  outgoing_.clear();
  int channels = Channels();
  for (int64_t p = sent_; p < target; ++p) {
    int64_t i = p - pendingAt_;
    if (i >= 0 && i < static_cast<int64_t>(pending_.size())) {
      outgoing_.push_back(pending_[static_cast<size_t>(i)]);
    } else {
      size_t back = static_cast<size_t>(p - sent_);
      outgoing_.push_back(back >= static_cast<size_t>(channels) ? outgoing_[back - channels]
                                                                : hold_[p % channels]);
    }
  }
  for (int c = 0; c < channels; ++c)
    hold_[static_cast<size_t>(c)] = outgoing_[outgoing_.size() - channels + c];
  int64_t used = std::clamp<int64_t>(target - pendingAt_, 0, static_cast<int64_t>(pending_.size()));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(used));
  pendingAt_ = std::max(pendingAt_, target);
  double startSeconds =
      machine::ToSeconds(origin_) + static_cast<double>(sent_) / (format_.frameRate * channels);
  sent_ = target;
  // A line held at the middle level is silence, which the page plays without being sent it.
  bool silent = std::all_of(outgoing_.begin(), outgoing_.end(), [](uint8_t v) { return v == 0x80; });
  if (!silent) page::PlaySamples(outgoing_, channels, format_.frameRate, startSeconds);
}

}  // namespace host
