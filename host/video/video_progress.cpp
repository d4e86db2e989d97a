#include "host/video/video_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace host {
namespace {

using WallClock = std::chrono::steady_clock;
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

}  // namespace

VideoProgress::VideoProgress(std::filesystem::path file, machine::Machine& pc, const VideoRecording& video,
                             std::optional<machine::Nanos> expectedLength)
    : file_(std::move(file)),
      pc_(pc),
      video_(video),
      expected_(expectedLength),
      terminal_(::isatty(STDERR_FILENO) == 1),
      start_(WallClock::now()),
      lastDrawn_(start_) {
  if (!terminal_) return;
  listener_ = pc_.AddFrameListener([this] {
    if (WallClock::now() - lastDrawn_ < kRedrawEvery) return;
    lastDrawn_ = WallClock::now();
    Draw();
  });
}

VideoProgress::~VideoProgress() {
  if (listener_ >= 0) pc_.RemoveFrameListener(listener_);
}

double VideoProgress::Speed() const {
  double wall = std::chrono::duration<double>(WallClock::now() - start_).count();
  return wall > 0 ? machine::ToSeconds(pc_.clock.Now()) / wall : 0;
}

void VideoProgress::Draw() {
  double done = machine::ToSeconds(pc_.clock.Now());
  char bar[kBarWidth + 1] = {};
  char total[32] = {};
  if (expected_) {
    double share = std::clamp(done / machine::ToSeconds(*expected_), 0.0, 1.0);
    int filled = static_cast<int>(share * kBarWidth);
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
    std::snprintf(total, sizeof total, " / %.1f", machine::ToSeconds(*expected_));
  }
  std::fprintf(stderr, "\r%s [%s] %.1f%s s, %lld frames, %.1fx real time  ", file_.filename().c_str(), bar,
               done, total, static_cast<long long>(video_.FramesWritten()), Speed());
  std::fflush(stderr);
}

void VideoProgress::Done() {
  if (terminal_) {
    if (expected_) expected_ = pc_.clock.Now();
    Draw();
    std::fputc('\n', stderr);
    return;
  }
  std::fprintf(stderr, "vorl-intro: wrote '%s': %.2f s of show, %lld frames, %.1f times real time\n",
               file_.c_str(), machine::ToSeconds(pc_.clock.Now()),
               static_cast<long long>(video_.FramesWritten()), Speed());
}

}  // namespace host
