#include "host/sdl/audio_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace host {
namespace {

constexpr machine::Nanos kLowQueue = AudioOutput::kLatency / 4;
constexpr machine::Nanos kHighQueue = AudioOutput::kLatency + std::chrono::milliseconds(40);

// The sound libraries that SDL tries in turn write their own complaints to
// standard error when they find no device; SDL's one reason is told instead.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(::dup(STDERR_FILENO)) {
    int null = ::open("/dev/null", O_WRONLY);
    if (null < 0) return;
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

double DeviceBytesPerSecond(const SDL_AudioSpec& format) {
  return format.freq * format.channels * (SDL_AUDIO_BITSIZE(format.format) / 8.0);
}

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::OpenDefaultDevice() {
  SDL_AudioSpec wanted{}, have{};
  wanted.freq = 48000;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = 240;  // 5 ms at 48 kHz: SDL waits twice that when it closes the device
  SDL_AudioDeviceID device = 0;
  {
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0)
      device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &have,
                                   SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  }
  if (device == 0) {
    std::cerr << "vorl-intro: no audio device (" << SDL_GetError() << "), the show goes on without sound\n";
    return nullptr;
  }
  SDL_PauseAudioDevice(device, 0);
  return std::unique_ptr<AudioOutput>(new AudioOutput(device, have));
}

AudioOutput::AudioOutput(SDL_AudioDeviceID device, const SDL_AudioSpec& deviceFormat)
    : device_(device), deviceFormat_(deviceFormat) {}

AudioOutput::~AudioOutput() { SDL_CloseAudioDevice(device_); }

int64_t AudioOutput::PositionAt(machine::Nanos t) const {
  return std::llround(machine::ToSeconds(t - origin_) * format_.frameRate * Channels());
}

int64_t AudioOutput::BytesFor(machine::Nanos duration) const {
  int64_t bytes = std::llround(machine::ToSeconds(duration) * format_.frameRate * Channels());
  return bytes - bytes % Channels();
}

void AudioOutput::Format(const machine::AudioFormat& format) {
  if (stream_ && started_) {
    // What is left of the old format is sent whole, and the new timeline goes on from its end.
    int64_t end = std::max(sent_, pendingAt_ + static_cast<int64_t>(pending_.size()));
    SendUpTo(end + (Channels() - end % Channels()) % Channels());
    SDL_AudioStreamFlush(stream_.get());
    Put({});
    origin_ += machine::FromSeconds(static_cast<double>(sent_) / (format_.frameRate * Channels()));
    sent_ = 0;
    pendingAt_ = 0;
    if (format.channels != Channels()) hold_.fill(hold_[0]);
  }
  format_ = format;
  repeat_ = std::max(1, static_cast<int>(std::ceil(deviceFormat_.freq / format.frameRate)));
  stream_.reset(SDL_NewAudioStream(AUDIO_U8, static_cast<Uint8>(format.channels),
                                   static_cast<int>(std::lround(format.frameRate * repeat_)),
                                   deviceFormat_.format, deviceFormat_.channels, deviceFormat_.freq));
  if (!stream_) std::cerr << "vorl-intro: cannot convert the card's sound: " << SDL_GetError() << "\n";
}

void AudioOutput::Samples(std::span<const uint8_t> samples, machine::Nanos firstSampleAt) {
  if (!stream_) return;
  if (!started_) {
    started_ = true;
    origin_ = firstSampleAt;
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

void AudioOutput::Commit(machine::Nanos upTo) {
  if (!stream_ || !started_) return;
  int64_t target = PositionAt(upTo);
  target -= target % Channels();
  if (target <= sent_) return;
  if (!prefilled_) {
    // The first sample sounds kLatency after its show time.
    PutHold(BytesFor(kLatency) - target);
    prefilled_ = true;
  }
  SendUpTo(target);
  HoldLatency();
}

// Timeline bytes up to `target`: the card's where it played, each channel's last level elsewhere.
void AudioOutput::SendUpTo(int64_t target) {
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
  if (outgoing_.size() >= static_cast<size_t>(channels))
    for (int c = 0; c < channels; ++c)
      hold_[static_cast<size_t>(c)] = outgoing_[outgoing_.size() - channels + c];
  int64_t used = std::clamp<int64_t>(target - pendingAt_, 0, static_cast<int64_t>(pending_.size()));
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(used));
  pendingAt_ = std::max(pendingAt_, target);
  sent_ = target;
  Put(outgoing_);
}

void AudioOutput::PutHold(int64_t bytes) {
  if (bytes <= 0) return;
  std::vector<uint8_t> hold(static_cast<size_t>(bytes));
  for (size_t i = 0; i < hold.size(); ++i) hold[i] = hold_[i % static_cast<size_t>(Channels())];
  Put(hold);
}

void AudioOutput::Put(std::span<const uint8_t> bytes) {
  size_t channels = static_cast<size_t>(Channels());
  repeated_.clear();
  for (size_t frame = 0; frame + channels <= bytes.size(); frame += channels)
    for (int i = 0; i < repeat_; ++i)
      repeated_.insert(repeated_.end(), &bytes[frame], &bytes[frame] + channels);
  if (!repeated_.empty())
    SDL_AudioStreamPut(stream_.get(), repeated_.data(), static_cast<int>(repeated_.size()));
  int available = SDL_AudioStreamAvailable(stream_.get());
  if (available <= 0) return;
  converted_.resize(static_cast<size_t>(available));
  int got = SDL_AudioStreamGet(stream_.get(), converted_.data(), available);
  if (got > 0) SDL_QueueAudio(device_, converted_.data(), static_cast<Uint32>(got));
}

// The queue drifts from its mark only when the host stalled or the device took
// more than it should: it is then set back to the mark at once.
void AudioOutput::HoldLatency() {
  auto queued = machine::FromSeconds(SDL_GetQueuedAudioSize(device_) / DeviceBytesPerSecond(deviceFormat_));
  if (queued > kHighQueue) {
    // Under the device's lock, so that it never finds the queue empty in between.
    SDL_LockAudioDevice(device_);
    SDL_ClearQueuedAudio(device_);
    PutHold(BytesFor(kLatency));
    SDL_UnlockAudioDevice(device_);
  } else if (queued < kLowQueue) {
    PutHold(BytesFor(kLatency - queued));
  }
}

}  // namespace host
