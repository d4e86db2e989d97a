#pragma once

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
// video's size; and the card's sound on the same clock.
class VideoRecording {
 public:
  // Opens the file (throws VideoError) and takes the display as it stands.
  VideoRecording(machine::Machine& pc, const VideoSettings& settings);
  ~VideoRecording();
  VideoRecording(const VideoRecording&) = delete;
  VideoRecording& operator=(const VideoRecording&) = delete;

  // The video ends at show time `end`, when the show ended.
  void Finish(machine::Nanos end);
  int64_t FramesWritten() const { return file_.FramesWritten(); }

 private:
  void OnFrame();
  void TakePicture();

  machine::Machine& pc_;
  Size size_;
  VideoFile file_;
  SoundTrack sound_;
  ScreenWatch watch_;
  SharpScaler scaler_;
  machine::Frame frame_;
  std::vector<uint32_t> native_;
  machine::Nanos lastFrameAt_{0};
  int listener_;
};

}  // namespace host
