#include "host/video/video_recording.h"

namespace host {

VideoRecording::VideoRecording(machine::Machine& pc, const VideoSettings& settings)
    : pc_(pc), size_{settings.width, settings.height}, file_(settings), sound_(file_) {
  TakePicture();
  if (pc_.soundCard) pc_.soundCard->AddSink(sound_);
  listener_ = pc_.AddFrameListener([this] { OnFrame(); });
}

VideoRecording::~VideoRecording() {
  pc_.RemoveFrameListener(listener_);
  if (pc_.soundCard) pc_.soundCard->RemoveSink(sound_);
}

void VideoRecording::OnFrame() {
  // The card has caught up to the last boundary: the program has touched it since.
  sound_.Commit(lastFrameAt_);
  lastFrameAt_ = pc_.clock.Now();
  TakePicture();
}

void VideoRecording::TakePicture() {
  auto changed = watch_.Changed(pc_.video);
  if (!changed) return;
  machine::RenderFrame(pc_.video, frame_);
  Size native{frame_.width, frame_.height};
  if (scaler_.Native() != native) {
    scaler_.Resize(native, size_);
    native_.resize(static_cast<size_t>(native.width) * native.height);
    changed = RowSpan{0, native.height};
  }
  const uint8_t* rgb = frame_.rgb.data() + static_cast<size_t>(changed->first) * native.width * 3;
  for (size_t i = static_cast<size_t>(changed->first) * native.width;
       i < static_cast<size_t>(changed->end) * native.width; ++i, rgb += 3)
    native_[i] = static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
  uint32_t* picture = file_.NextPicture(pc_.clock.Now());
  RowSpan reach = scaler_.Reach(*changed);
  scaler_.Scale(native_, *changed, picture + static_cast<size_t>(reach.first) * file_.Pitch(), file_.Pitch());
}

void VideoRecording::Finish(machine::Nanos end) {
  sound_.Finish(end);
  file_.Finish(end);
}

}  // namespace host
