#include "host/video/sound_track.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

namespace host {
namespace {

AVChannelLayout kStereo = AV_CHANNEL_LAYOUT_STEREO;  // the library takes it unqualified

// Each card sample is held for its period, as the card's converter holds it, in
// steps of at most a quarter of the video's sample period, so that a block that
// starts between two of the card's periods is placed to within one video sample.
constexpr double kFinestStep = 4;

int64_t SoundSampleAt(machine::Nanos t) {
  return av_rescale(t.count(), VideoFile::kSoundRate, 1'000'000'000);
}

void FreeResampler(SwrContext* resampler) { swr_free(&resampler); }

}  // namespace

SoundTrack::SoundTrack(VideoFile& video) : video_(video), resampler_(nullptr, FreeResampler) {}

SoundTrack::~SoundTrack() = default;

double SoundTrack::BytesPerSecond() const { return format_.frameRate * repeat_ * format_.channels; }

int64_t SoundTrack::PositionAt(machine::Nanos t) const {
  return std::llround(machine::ToSeconds(t - origin_) * BytesPerSecond());
}

void SoundTrack::Format(const machine::AudioFormat& format) {
  if (started_) {
    // What is left of the old format goes out whole before the new one starts.
    int64_t end = std::max(sent_, pendingAt_ + static_cast<int64_t>(pending_.size()));
    Commit(origin_ + machine::FromSeconds(static_cast<double>(end) / BytesPerSecond()));
    Drain();
    if (format.channels != format_.channels) hold_.fill(hold_[0]);
    started_ = false;
  }
  format_ = format;
  repeat_ = static_cast<int>(std::ceil(kFinestStep * VideoFile::kSoundRate / format.frameRate));
  StartResampler();
}

// The card's rate over the video's as an exact ratio: the rate is 1,000,000 over a
// whole number of microseconds, which no whole number of hertz gives.
void SoundTrack::StartResampler() {
  AVRational ratio = av_d2q(format_.frameRate * repeat_ / VideoFile::kSoundRate, 1 << 20);
  int scale = std::max(1, VideoFile::kSoundRate / ratio.den);
  SwrContext* resampler = nullptr;
  swr_alloc_set_opts2(&resampler, &kStereo, static_cast<AVSampleFormat>(video_.SoundSampleFormat()),
                      ratio.den * scale, &kStereo, AV_SAMPLE_FMT_U8, ratio.num * scale, 0, nullptr);
  resampler_.reset(resampler);
  if (!resampler_ || swr_init(resampler_.get()) < 0)
    throw VideoError("cannot resample the sound to " + std::to_string(VideoFile::kSoundRate) + " Hz");
}

void SoundTrack::Samples(std::span<const uint8_t> samples, machine::Nanos firstSampleAt) {
  if (!resampler_) return;
  if (!started_) {
    started_ = true;
    origin_ = firstSampleAt;
    sent_ = pendingAt_ = 0;
    pending_.clear();
    int64_t start = SoundSampleAt(origin_);
    HoldUntil(start);
    skip_ = written_ - start;
  }
  int channels = format_.channels;
  int64_t expected = pending_.empty() ? sent_ : pendingAt_ + static_cast<int64_t>(pending_.size());
  int64_t at = PositionAt(firstSampleAt);
  if (std::abs(at - expected) <= channels) at = expected;
  if (pending_.empty()) {
    pendingAt_ = std::max(at, expected);
  } else {
    for (int64_t p = expected; p < at; ++p)
      pending_.push_back(pending_.size() >= static_cast<size_t>(channels)
                             ? pending_[pending_.size() - channels]
                             : hold_[p % channels]);
  }
  repeated_.clear();
  for (size_t frame = 0; frame + channels <= samples.size(); frame += channels)
    for (int i = 0; i < repeat_; ++i)
      repeated_.insert(repeated_.end(), &samples[frame], &samples[frame] + channels);
  size_t late =
      static_cast<size_t>(std::clamp<int64_t>(expected - at, 0, static_cast<int64_t>(repeated_.size())));
  pending_.insert(pending_.end(), repeated_.begin() + static_cast<ptrdiff_t>(late), repeated_.end());
}

void SoundTrack::Commit(machine::Nanos upTo) {
  if (!started_) {
    HoldUntil(SoundSampleAt(upTo));
    return;
  }
  int channels = format_.channels;
  int64_t target = PositionAt(upTo);
  target -= target % channels;
  if (target <= sent_) return;
  stereo_.clear();
  for (int64_t p = sent_; p < target; ++p) {
    int64_t i = p - pendingAt_;
    uint8_t level = hold_[p % channels];
    if (i >= 0 && i < static_cast<int64_t>(pending_.size())) level = pending_[static_cast<size_t>(i)];
    hold_[p % channels] = level;
    stereo_.push_back(level);
    if (channels == 1) stereo_.push_back(level);
  }
  int64_t used = std::clamp<int64_t>(target - pendingAt_, 0, static_cast<int64_t>(pending_.size()));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(used));
  pendingAt_ = std::max(pendingAt_, target);
  sent_ = target;
  Resample(stereo_);
}

void SoundTrack::Resample(std::span<const uint8_t> frames) {
  const uint8_t* in[] = {frames.data()};
  int inSamples = static_cast<int>(frames.size() / 2);
  for (;;) {
    int room = swr_get_out_samples(resampler_.get(), inSamples) + 16;
    int bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(video_.SoundSampleFormat()));
    out_.resize(static_cast<size_t>(room) * bytes * 2);
    uint8_t* planes[] = {out_.data(), out_.data() + static_cast<size_t>(room) * bytes};
    int made = swr_convert(resampler_.get(), planes, room, inSamples ? in : nullptr, inSamples);
    if (made < 0) throw VideoError("cannot resample the sound");
    Put(planes, made);
    if (inSamples > 0 || made == 0) return;
  }
}

void SoundTrack::Drain() { Resample({}); }

// Samples of the resampler's output that fall before the current format's origin
// overlap the last format's tail, and those past the end are not in the video.
void SoundTrack::Put(uint8_t* const* planes, int samples) {
  auto format = static_cast<AVSampleFormat>(video_.SoundSampleFormat());
  bool planar = av_sample_fmt_is_planar(format);
  int stride = av_get_bytes_per_sample(format) * (planar ? 1 : 2);
  int skipped = static_cast<int>(std::clamp<int64_t>(skip_, 0, samples));
  skip_ -= skipped;
  int kept = static_cast<int>(std::clamp<int64_t>(limit_ - written_, 0, samples - skipped));
  const uint8_t* from[] = {planes[0] + skipped * stride, planar ? planes[1] + skipped * stride : nullptr};
  video_.AddSound(from, kept);
  written_ += kept;
}

void SoundTrack::HoldUntil(int64_t sample) {
  if (sample <= written_) return;
  auto format = static_cast<AVSampleFormat>(video_.SoundSampleFormat());
  bool planar = av_sample_fmt_is_planar(format);
  size_t count = static_cast<size_t>(sample - written_);
  size_t bytes = static_cast<size_t>(av_get_bytes_per_sample(format));
  out_.resize(count * bytes * 2);
  uint8_t* planes[] = {out_.data(), out_.data() + count * bytes};
  for (int c = 0; c < 2; ++c) {
    // The level as the resampler converts it: centred on 80h, 7 bits of it a unit.
    int centred = hold_[format_.channels == 2 ? c : 0] - 0x80;
    auto wide = static_cast<int16_t>(centred * 256);
    float unit = static_cast<float>(centred) / 128.0f;
    const auto* value = format == AV_SAMPLE_FMT_S16 ? reinterpret_cast<const uint8_t*>(&wide)
                                                    : reinterpret_cast<const uint8_t*>(&unit);
    for (size_t i = 0; i < count; ++i)
      std::copy_n(value, bytes, planar ? planes[c] + i * bytes : planes[0] + (i * 2 + c) * bytes);
  }
  Put(planes, static_cast<int>(count));
}

void SoundTrack::Finish(machine::Nanos end) {
  limit_ = SoundSampleAt(end);
  Commit(end);
  if (started_) Drain();
  HoldUntil(limit_);
}

}  // namespace host
