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

AudioOutput::~AudioOutput() { Pause(true); }

void AudioOutput::Pause(bool paused) {
  if (!paused || device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  prefilled_ = false;
}

// In the format it had, which the sound is made for.
bool AudioOutput::Open() {
  if (device_ != 0) return true;
  SDL_AudioSpec wanted = deviceFormat_;
  wanted.callback = nullptr;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (device_ == 0) return false;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

int64_t AudioOutput::BytesFor(machine::Nanos duration) const {
  int64_t bytes = std::llround(machine::ToSeconds(duration) * format_.frameRate * Channels());
  return bytes - bytes % Channels();
}

int AudioOutput::Repeat(const machine::AudioFormat& card) const {
  return std::max(1, static_cast<int>(std::ceil(deviceFormat_.freq / card.frameRate)));
}

void AudioOutput::Begin() {
  if (device_ != 0) {
    SDL_LockAudioDevice(device_);
    SDL_ClearQueuedAudio(device_);
    SDL_UnlockAudioDevice(device_);
  }
  stream_.reset();
  format_ = {};
  prefilled_ = false;
}

void AudioOutput::Send(const AudioStretch& stretch) {
  if (stretch.format != format_) StartStream(stretch.format);
  if (!stream_ || stretch.bytes.empty() || !Open()) return;
  std::span<const uint8_t> bytes = stretch.bytes;
  if (!prefilled_) {
    // The first sample sounds kLatency after its show time: of a longer first
    // stretch, the lead-in of silence before the card played, only that much.
    int64_t latency = BytesFor(kLatency);
    if (static_cast<int64_t>(bytes.size()) > latency) bytes = bytes.last(static_cast<size_t>(latency));
    PutHold(latency - static_cast<int64_t>(bytes.size()));
    prefilled_ = true;
  }
  Put(bytes);
  std::copy(bytes.end() - Channels(), bytes.end(), held_.begin());
}

// A new format's stream starts once what is left of the old one has come out.
void AudioOutput::StartStream(const machine::AudioFormat& format) {
  if (stream_) {
    SDL_AudioStreamFlush(stream_.get());
    Put({});
  }
  format_ = format;
  stream_.reset(SDL_NewAudioStream(AUDIO_U8, static_cast<Uint8>(format.channels),
                                   static_cast<int>(std::lround(format.frameRate)), deviceFormat_.format,
                                   deviceFormat_.channels, deviceFormat_.freq));
  if (!stream_) std::cerr << "vorl-intro: cannot convert the card's sound: " << SDL_GetError() << "\n";
}

void AudioOutput::PutHold(int64_t bytes) {
  if (bytes <= 0) return;
  std::vector<uint8_t> hold(static_cast<size_t>(bytes));
  for (size_t i = 0; i < hold.size(); ++i) hold[i] = held_[i % static_cast<size_t>(Channels())];
  Put(hold);
}

void AudioOutput::Put(std::span<const uint8_t> bytes) {
  if (!bytes.empty()) SDL_AudioStreamPut(stream_.get(), bytes.data(), static_cast<int>(bytes.size()));
  int available = SDL_AudioStreamAvailable(stream_.get());
  if (available <= 0) return;
  converted_.resize(static_cast<size_t>(available));
  int got = SDL_AudioStreamGet(stream_.get(), converted_.data(), available);
  if (got > 0) SDL_QueueAudio(device_, converted_.data(), static_cast<Uint32>(got));
}

// The queue drifts from its mark only when the host stalled or the device took
// more than it should: it is then set back to the mark at once.
void AudioOutput::HoldLatency() {
  if (!stream_ || !prefilled_) return;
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
