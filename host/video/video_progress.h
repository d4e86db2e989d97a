#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

#include "host/video/video_recording.h"
#include "platform/machine/machine.h"

namespace host {

// How far the video has come: a bar on standard error, redrawn a few times a
// second, when it is a terminal; one line at the end otherwise.
class VideoProgress {
 public:
  VideoProgress(std::filesystem::path file, machine::Machine& pc, const VideoRecording& video,
                std::optional<machine::Nanos> expectedLength);
  ~VideoProgress();
  VideoProgress(const VideoProgress&) = delete;
  VideoProgress& operator=(const VideoProgress&) = delete;

  // The video is whole.
  void Done();

 private:
  void Draw();
  double Speed() const;

  std::filesystem::path file_;
  machine::Machine& pc_;
  const VideoRecording& video_;
  std::optional<machine::Nanos> expected_;
  bool terminal_;
  std::chrono::steady_clock::time_point start_, lastDrawn_;
  int listener_ = -1;
};

}  // namespace host
