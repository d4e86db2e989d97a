/*
 * Passes show events to a video file and its sound track, moving picture times to count from
 * Begin. Writes go through Guarded, which drops both objects at the first VideoError, so later
 * events do nothing. Begin must precede sound and frames, because it creates the track.
 */
#include "host/video/video_recording.h"

#include "host/files/output_file.h"

namespace host {

VideoRecording::VideoRecording(const VideoSettings& settings)
    : settings_(settings), file_(std::make_unique<VideoFile>(settings)) {}

VideoRecording::~VideoRecording() = default;

void VideoRecording::Guarded(const std::function<void()>& write) {
  if (!file_) return;
  try {
    write();
    framesWritten_ = file_->FramesWritten();
  } catch (const VideoError& error) {
    ReportOutputFailure("--record-video", settings_.file, error.what());
    // The track was made on the file, so it goes first.
    sound_.reset();
    file_.reset();
  }
}

void VideoRecording::Begin(machine::Nanos at) {
  origin_ = lastFrameAt_ = at;
  if (file_) sound_ = SoundTrack::For(*file_, at);
}

void VideoRecording::Picture(const machine::Picture& picture, RowSpan changed, machine::Nanos at) {
  Guarded([&] {
    Size native{picture.width, picture.height};
    if (scaler_.Native() != native) {
      scaler_.Resize(native, {settings_.width, settings_.height}, settings_.look);
      // A resized scaler has no earlier output to build on, so every source row counts as changed.
      changed = RowSpan{0, native.height};
    }
    RowSpan reach = scaler_.Reach(changed);
    uint32_t* out = file_->NextPicture(at - origin_, reach);
    // The buffer starts at row 0 but scaled rows start at the reach: first row 90 at a pitch of
    // 1440 words is offset 129600.
    scaler_.Scale(picture.pixels, changed, out + static_cast<size_t>(reach.first) * file_->Pitch(),
                  file_->Pitch());
  });
}

void VideoRecording::Sound(const AudioStretch& stretch) {
  Guarded([&] { sound_->Add(stretch); });
}

// Until the card plays, the track holds silence up to the boundary before, so
// that the container never waits on it.
void VideoRecording::Frame(machine::Nanos at) {
  Guarded([&] { sound_->HoldSilenceUntil(lastFrameAt_); });
  lastFrameAt_ = at;
}

void VideoRecording::End(machine::Nanos at) {
  Guarded([&] {
    sound_->Finish(at);
    file_->Finish(at - origin_);
    // Reached only if both finishes succeed, so a failed ending never counts as whole.
    ended_ = true;
  });
}

}  // namespace host
