/*
 * Draws a status line on a terminal from the last show time reported, a frame count fetched by
 * callback and the wall time since construction. Begin sets the origin for shown seconds, Frame
 * redraws at most every 100 ms, and Done comes last. Off a terminal nothing is printed before
 * Done.
 */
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

VideoProgress::VideoProgress(std::filesystem::path file, std::function<int64_t()> framesWritten,
                             std::optional<machine::Nanos> expectedLength, bool replay)
    : file_(std::move(file)),
      framesWritten_(std::move(framesWritten)),
      expected_(expectedLength),
      terminal_(::isatty(STDERR_FILENO) == 1),
      replay_(replay),
      start_(WallClock::now()),
      lastDrawn_(start_) {}

void VideoProgress::Frame(machine::Nanos at) {
  done_ = at;
  if (!terminal_ || WallClock::now() - lastDrawn_ < kRedrawEvery) return;
  lastDrawn_ = WallClock::now();
  Draw();
}

double VideoProgress::Speed() const {
  double wall = std::chrono::duration<double>(WallClock::now() - start_).count();
  return wall > 0 ? ShownSeconds(done_) / wall : 0;
}

void VideoProgress::Draw() {
  double done = ShownSeconds(done_);
  char bar[kBarWidth + 1] = {};
  char total[32] = {};
  if (expected_) {
    double share = std::clamp(done / machine::ToSeconds(*expected_), 0.0, 1.0);
    // The fraction is cut off: 10 s of an expected 40 s is 0.25 * 30 = 7.5, so 7 marks and 23
    // dots.
    int filled = static_cast<int>(share * kBarWidth);
    for (int i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '.';
    std::snprintf(total, sizeof total, " / %.1f", machine::ToSeconds(*expected_));
  }
  // The carriage return draws over the previous line, and the trailing spaces cover what a
  // slightly longer one left.
  std::fprintf(stderr, "\r%s [%s] %.1f%s s, %lld frames, %.1fx real time  ",
               replay_ ? "replay" : file_.filename().c_str(), bar, done, total,
               static_cast<long long>(framesWritten_()), Speed());
  std::fflush(stderr);
}

void VideoProgress::Done() {
  if (terminal_) {
    // The real length replaces the expected one, so a show that ended early still closes with a
    // full bar.
    if (expected_) expected_ = done_ - origin_;
    Draw();
    std::fputc('\n', stderr);
    return;
  }
  if (replay_) return;
  std::fprintf(stderr, "vorl-intro: wrote '%s': %.2f s of show, %lld frames, %.1f times real time\n",
               file_.c_str(), ShownSeconds(done_), static_cast<long long>(framesWritten_()), Speed());
}

}  // namespace host
