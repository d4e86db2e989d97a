#include "host/video/video_recording.h"

#include "host/output_file.h"

namespace host {

VideoRecording::VideoRecording(machine::Machine& pc, const VideoSettings& settings)
    : pc_(pc),
      settings_(settings),
      file_(std::make_unique<VideoFile>(settings)),
      sound_(std::make_unique<SoundTrack>(*file_)) {
  TakePicture();
  if (pc_.soundCard) pc_.soundCard->AddSink(*sound_);
  listener_ = pc_.AddFrameListener([this] { Guarded([this] { OnFrame(); }); }, true);
}

VideoRecording::~VideoRecording() {
  pc_.RemoveFrameListener(listener_);
  if (pc_.soundCard) pc_.soundCard->RemoveSink(*sound_);
}

void VideoRecording::Guarded(const std::function<void()>& write) {
  if (!file_) return;
  try {
    write();
    framesWritten_ = file_->FramesWritten();
  } catch (const VideoError& error) {
    ReportOutputFailure("--record-video", settings_.file, error.what());
    if (pc_.soundCard) pc_.soundCard->RemoveSink(*sound_);
    file_.reset();
  }
}

void VideoRecording::OnFrame() {
  // The card has caught up to the last boundary: the program has touched it since.
  sound_->Commit(lastFrameAt_);
  lastFrameAt_ = pc_.clock.Now();
  TakePicture();
}

void VideoRecording::TakePicture() {
  auto changed = watch_.Changed(pc_.video);
  if (!changed) return;
  machine::RenderFrame(pc_.video, frame_);
  Size native{frame_.width, frame_.height};
  if (scaler_.Native() != native) {
    scaler_.Resize(native, {settings_.width, settings_.height});
    native_.resize(static_cast<size_t>(native.width) * native.height);
    changed = RowSpan{0, native.height};
  }
  PackRows(frame_, *changed, native_);
  uint32_t* picture = file_->NextPicture(pc_.clock.Now());
  RowSpan reach = scaler_.Reach(*changed);
  scaler_.Scale(native_, *changed, picture + static_cast<size_t>(reach.first) * file_->Pitch(),
                file_->Pitch());
}

bool VideoRecording::Finish(machine::Nanos end) {
  Guarded([&] {
    sound_->Finish(end);
    file_->Finish(end);
  });
  return file_ != nullptr;
}

}  // namespace host
