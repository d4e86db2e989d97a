#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "host/video/sound_track.h"
#include "host/video/video_file.h"
#include "host/view/screen_watch.h"
#include "host/view/sharp_scaler.h"
#include "platform/machine/display.h"
#include "platform/machine/machine.h"

namespace host {

// The show as a video, straight from the machine: at each display frame
// boundary the display, if it shows anything new, sharply scaled to the
// video's size; and the card's sound on the same clock. When the file cannot
// be written that is told once, the partial file is removed, and the show runs
// on without it.
class VideoRecording {
 public:
  // Opens the file (throws VideoError) and takes the display as it stands.
  VideoRecording(machine::Machine& pc, const VideoSettings& settings);
  ~VideoRecording();
  VideoRecording(const VideoRecording&) = delete;
  VideoRecording& operator=(const VideoRecording&) = delete;

  // The video ends at show time `end`, when the show ended; true when it is whole.
  bool Finish(machine::Nanos end);
  int64_t FramesWritten() const { return framesWritten_; }

 private:
  void OnFrame();
  void TakePicture();
  void Guarded(const std::function<void()>& write);

  machine::Machine& pc_;
  VideoSettings settings_;
  std::unique_ptr<VideoFile> file_;
  std::unique_ptr<SoundTrack> sound_;
  ScreenWatch watch_;
  SharpScaler scaler_;
  machine::Frame frame_;
  std::vector<uint32_t> native_;
  machine::Nanos lastFrameAt_{0};
  int64_t framesWritten_ = 0;
  int listener_;
};

}  // namespace host
