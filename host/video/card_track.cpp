#include "host/video/card_track.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

int16_t Widened(uint8_t sample) { return static_cast<int16_t>((sample - 0x80) * 256); }

}  // namespace

void CardTrack::Add(const AudioStretch& stretch) {
  if (stretch.bytes.empty()) return;
  if (!track_) {
    track_ = stretch.format;
    begins_ = stretch.startsAt;
    video_.StartSound(static_cast<int>(std::lround(track_->frameRate)), track_->channels);
  }
  if (stretch.format == *track_)
    Put(stretch);
  else
    PutAtMoments(stretch);
}

void CardTrack::Put(const AudioStretch& stretch) {
  wide_.resize(stretch.bytes.size());
  std::transform(stretch.bytes.begin(), stretch.bytes.end(), wide_.begin(), Widened);
  Give();
}

// Each of the track's samples up to the stretch's end takes the one of the
// stretch that sounds at its moment; a mono track takes the middle of both
// channels, a stereo track a mono sample in both.
void CardTrack::PutAtMoments(const AudioStretch& stretch) {
  auto channels = static_cast<size_t>(stretch.format.channels);
  auto frames = static_cast<int64_t>(stretch.bytes.size() / channels);
  double start = machine::ToSeconds(stretch.startsAt - begins_);
  auto end =
      std::llround((start + static_cast<double>(frames) / stretch.format.frameRate) * track_->frameRate);
  wide_.clear();
  for (int64_t sample = written_; sample < end; ++sample) {
    // A sample at the very moment a frame begins takes it, rounding aside.
    double at = (static_cast<double>(sample) / track_->frameRate - start) * stretch.format.frameRate + 1e-6;
    auto frame =
        static_cast<size_t>(std::clamp<int64_t>(static_cast<int64_t>(std::floor(at)), 0, frames - 1));
    const uint8_t* levels = &stretch.bytes[frame * channels];
    if (track_->channels == 1 && channels == 2)
      wide_.push_back(static_cast<int16_t>((Widened(levels[0]) + Widened(levels[1])) / 2));
    else
      for (size_t c = 0; c < static_cast<size_t>(track_->channels); ++c)
        wide_.push_back(Widened(levels[std::min(c, channels - 1)]));
  }
  Give();
}

void CardTrack::Give() {
  const uint8_t* planes[] = {reinterpret_cast<const uint8_t*>(wide_.data())};
  int frames = static_cast<int>(wide_.size() / static_cast<size_t>(track_->channels));
  video_.AddSound(planes, frames);
  written_ += frames;
}

}  // namespace host
