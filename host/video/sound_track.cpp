#include "host/video/sound_track.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

#include "host/video/card_track.h"

namespace host {
namespace {

AVChannelLayout kStereo = AV_CHANNEL_LAYOUT_STEREO;  // the library takes it unqualified

// Each card sample is held for its period, as the card's converter holds it, in
// steps of at most a quarter of the video's sample period, so that a block that
// starts between two of the card's periods is placed to within one video sample.
constexpr double kFinestStep = 4;

void FreeResampler(SwrContext* resampler) { swr_free(&resampler); }

}  // namespace

std::unique_ptr<SoundTrack> SoundTrack::For(VideoFile& video, machine::Nanos origin) {
  if (video.Form() == VideoForm::Archive) return std::make_unique<CardTrack>(video);
  return std::make_unique<ResampledTrack>(video, origin);
}

int SoundTrack::Repeat(VideoForm form, const machine::AudioFormat& card) {
  return form == VideoForm::Archive ? 1 : ResampledTrack::Repeat(card);
}

ResampledTrack::ResampledTrack(VideoFile& video, machine::Nanos origin)
    : video_(video), origin_(origin), resampler_(nullptr, FreeResampler) {}

ResampledTrack::~ResampledTrack() = default;

int64_t ResampledTrack::SoundSampleAt(machine::Nanos t) const {
  return av_rescale((t - origin_).count(), VideoFile::kSharingSoundRate, 1'000'000'000);
}

int ResampledTrack::Repeat(const machine::AudioFormat& card) {
  return static_cast<int>(std::ceil(kFinestStep * VideoFile::kSharingSoundRate / card.frameRate));
}

void ResampledTrack::HoldSilenceUntil(machine::Nanos upTo) {
  if (!resampling_) HoldUntil(SoundSampleAt(upTo));
}

void ResampledTrack::Add(const AudioStretch& stretch) {
  if (stretch.format != resampling_) Begin(stretch);
  auto channels = static_cast<size_t>(stretch.format.channels);
  stereo_.clear();
  for (size_t i = 0; i + channels <= stretch.bytes.size(); i += channels) {
    stereo_.push_back(stretch.bytes[i]);
    stereo_.push_back(stretch.bytes[i + channels - 1]);
  }
  if (stereo_.empty()) return;
  hold_ = {stereo_[stereo_.size() - 2], stereo_.back()};
  Resample(stereo_);
}

// A new format: what the resampler holds of the last one goes out, and the new
// one starts at its place, to the nearest sample of the video's.
void ResampledTrack::Begin(const AudioStretch& stretch) {
  if (resampling_) Resample({});
  resampling_ = stretch.format;
  // The card's rate over the video's as an exact ratio: the rate is 1,000,000 over a
  // whole number of microseconds, which no whole number of hertz gives.
  AVRational ratio = av_d2q(stretch.format.frameRate / VideoFile::kSharingSoundRate, 1 << 20);
  int scale = std::max(1, VideoFile::kSharingSoundRate / ratio.den);
  SwrContext* resampler = nullptr;
  swr_alloc_set_opts2(&resampler, &kStereo, static_cast<AVSampleFormat>(video_.SoundSampleFormat()),
                      ratio.den * scale, &kStereo, AV_SAMPLE_FMT_U8, ratio.num * scale, 0, nullptr);
  resampler_.reset(resampler);
  if (!resampler_ || swr_init(resampler_.get()) < 0)
    throw VideoError("cannot resample the sound to " + std::to_string(VideoFile::kSharingSoundRate) + " Hz");
  int64_t start = SoundSampleAt(stretch.startsAt);
  HoldUntil(start);
  skip_ = written_ - start;
}

// Resamples stereo frames; none drains what the resampler still holds.
void ResampledTrack::Resample(std::span<const uint8_t> frames) {
  const uint8_t* in[] = {frames.data()};
  int inSamples = static_cast<int>(frames.size() / 2);
  int bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(video_.SoundSampleFormat()));
  for (;;) {
    int room = swr_get_out_samples(resampler_.get(), inSamples) + 16;
    out_.resize(static_cast<size_t>(room) * bytes * 2);
    uint8_t* planes[] = {out_.data(), out_.data() + static_cast<size_t>(room) * bytes};
    int made = swr_convert(resampler_.get(), planes, room, inSamples ? in : nullptr, inSamples);
    if (made < 0) throw VideoError("cannot resample the sound");
    Put(planes, made);
    if (inSamples > 0 || made == 0) return;
  }
}

// Samples of the resampler's output that fall before the current format's start
// overlap the last format's tail, and those past the end are not in the video.
void ResampledTrack::Put(uint8_t* const* planes, int samples) {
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

void ResampledTrack::HoldUntil(int64_t sample) {
  if (sample <= written_) return;
  auto format = static_cast<AVSampleFormat>(video_.SoundSampleFormat());
  bool planar = av_sample_fmt_is_planar(format);
  size_t count = static_cast<size_t>(sample - written_);
  size_t bytes = static_cast<size_t>(av_get_bytes_per_sample(format));
  out_.resize(count * bytes * 2);
  uint8_t* planes[] = {out_.data(), out_.data() + count * bytes};
  for (int c = 0; c < 2; ++c) {
    // The level as the resampler converts it: centred on 80h, 7 bits of it a unit.
    int centred = hold_[static_cast<size_t>(c)] - 0x80;
    auto wide = static_cast<int16_t>(centred * 256);
    float unit = static_cast<float>(centred) / 128.0f;
    const auto* value = format == AV_SAMPLE_FMT_S16 ? reinterpret_cast<const uint8_t*>(&wide)
                                                    : reinterpret_cast<const uint8_t*>(&unit);
    for (size_t i = 0; i < count; ++i)
      std::copy_n(value, bytes, planar ? planes[c] + i * bytes : planes[0] + (i * 2 + c) * bytes);
  }
  Put(planes, static_cast<int>(count));
}

void ResampledTrack::Finish(machine::Nanos end) {
  limit_ = SoundSampleAt(end);
  if (resampling_) Resample({});
  HoldUntil(limit_);
}

}  // namespace host
