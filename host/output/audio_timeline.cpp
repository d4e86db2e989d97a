/*
 * Lays samples out by byte position, counted from origin_ in the current format: sent_ is what has
 * been taken, pending_ what waits from pendingAt_ on. Samples places a run by its time and keeps
 * pending_ free of gaps; Take and Format cut stretches through TakeUpTo, and Take hands them over.
 * Format must come before any samples, and sent_ stays on a whole frame so that bytes keep to
 * their channels.
 */
#include "host/output/audio_timeline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host {

AudioTimeline::AudioTimeline(machine::Nanos begins) : begins_(begins) {}

int64_t AudioTimeline::PositionAt(machine::Nanos t) const {
  return std::llround(machine::ToSeconds(t - origin_) * format_.frameRate * Channels());
}

machine::Nanos AudioTimeline::TimeOf(int64_t position) const {
  return origin_ + machine::FromSeconds(static_cast<double>(position) / (format_.frameRate * Channels()));
}

void AudioTimeline::Format(const machine::AudioFormat& format) {
  if (begun_) {
    // Everything pending goes out in the old format, filled to a whole frame: a stereo end of 7
    // becomes 8. The new origin is worked out from the old format_ and sent_, so both change only
    // after it.
    int64_t end = std::max(sent_, pendingAt_ + static_cast<int64_t>(pending_.size()));
    TakeUpTo(end + (Channels() - end % Channels()) % Channels());
    origin_ = TimeOf(sent_);
    sent_ = 0;
    pendingAt_ = 0;
    if (format.channels != Channels()) hold_.fill(hold_[0]);
  }
  format_ = format;
  if (!begun_) {
    begun_ = true;
    // Whole periods from show time 0, as for a timeline that began then.
    auto frame = static_cast<int64_t>(std::ceil(machine::ToSeconds(begins_) * format.frameRate - 1e-6));
    // Beginning at 0.5 s with a rate of 11025 gives 5512.5, rounded up to frame 5513; the 1e-6
    // keeps a rounding error from adding a frame.
    sent_ = pendingAt_ = frame * Channels();
  }
}

void AudioTimeline::Samples(std::span<const uint8_t> samples, machine::Nanos firstSampleAt) {
  if (Channels() == 0) return;  // before the first format: not the card's
  int64_t expected = pending_.empty() ? sent_ : pendingAt_ + static_cast<int64_t>(pending_.size());
  // A run starts on a whole frame, so that its first byte is the left channel's.
  int64_t at = std::llround(machine::ToSeconds(firstSampleAt - origin_) * format_.frameRate) * Channels();
  // Up to one frame off counts as joined on, so that rounded times neither open a gap nor drop
  // samples.
  if (std::abs(at - expected) <= Channels()) at = expected;
  if (pending_.empty()) {
    pendingAt_ = std::max(at, expected);
  } else {
    for (int64_t p = expected; p < at; ++p)
      pending_.push_back(pending_.size() >= static_cast<size_t>(Channels())
                             ? pending_[pending_.size() - Channels()]
                             : hold_[p % Channels()]);
  }
  // With `expected` 100 and `at` 90, the first 10 bytes fall on moments already filled and are
  // left out.
  size_t late =
      static_cast<size_t>(std::clamp<int64_t>(expected - at, 0, static_cast<int64_t>(samples.size())));
  pending_.insert(pending_.end(), samples.begin() + static_cast<ptrdiff_t>(late), samples.end());
}

std::vector<AudioStretch> AudioTimeline::Take(machine::Nanos upTo) {
  if (begun_) {
    int64_t target = PositionAt(upTo);
    TakeUpTo(target - target % Channels());
  }
  return std::exchange(taken_, {});
}

// The card's bytes where it played, each channel's last level elsewhere.
void AudioTimeline::TakeUpTo(int64_t target) {
  if (target <= sent_) return;
  AudioStretch& stretch = taken_.emplace_back(AudioStretch{format_, TimeOf(sent_), {}});
  std::vector<uint8_t>& out = stretch.bytes;
  int channels = Channels();
  for (int64_t p = sent_; p < target; ++p) {
    int64_t i = p - pendingAt_;
    if (i >= 0 && i < static_cast<int64_t>(pending_.size())) {
      out.push_back(pending_[static_cast<size_t>(i)]);
    } else {
      // A gap repeats the byte one frame back in this stretch; the stretch's first frame has none
      // and uses hold_.
      size_t back = static_cast<size_t>(p - sent_);
      out.push_back(back >= static_cast<size_t>(channels) ? out[back - channels] : hold_[p % channels]);
    }
  }
  for (int c = 0; c < channels; ++c) hold_[static_cast<size_t>(c)] = out[out.size() - channels + c];
  int64_t used = std::clamp<int64_t>(target - pendingAt_, 0, static_cast<int64_t>(pending_.size()));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(used));
  // A target past the end of pending_ moves the position on with sent_; one before its start
  // leaves it.
  pendingAt_ = std::max(pendingAt_, target);
  sent_ = target;
}

}  // namespace host
