#pragma once

#include <functional>
#include <memory>

#include "host/output/show_sink.h"
#include "host/video/sound_track.h"
#include "host/video/video_file.h"
#include "host/view/picture_scaler.h"

namespace host {

// The show as a video, from the output unit: each picture the display shows,
// scaled in the video's look to its size, at its show time, and the card's sound on
// the same clock. When the file cannot be written that is told once, the
// partial file is removed, and the show runs on without it.
class VideoRecording final : public ShowSink {
 public:
  // Opens the file; throws VideoError.
  explicit VideoRecording(const VideoSettings& settings);
  ~VideoRecording() override;
  VideoRecording(const VideoRecording&) = delete;
  VideoRecording& operator=(const VideoRecording&) = delete;

  void Begin(machine::Nanos at) override;
  void Picture(const machine::Picture& picture, RowSpan changed, machine::Nanos at) override;
  void Sound(const AudioStretch& stretch) override;
  int SoundRepeat(const machine::AudioFormat& format) const override {
    return SoundTrack::Repeat(settings_.form, format);
  }
  bool HearsThePeriodStage() const override { return settings_.form != VideoForm::Archive; }
  void Frame(machine::Nanos at) override;
  // The video ends with the show.
  void End(machine::Nanos at) override;

  // True when the video was written whole.
  bool Whole() const { return file_ && ended_; }
  int64_t FramesWritten() const { return framesWritten_; }

 private:
  void Guarded(const std::function<void()>& write);

  VideoSettings settings_;
  std::unique_ptr<VideoFile> file_;
  std::unique_ptr<SoundTrack> sound_;
  PictureScaler scaler_;
  machine::Nanos origin_{0}, lastFrameAt_{0};
  int64_t framesWritten_ = 0;
  bool ended_ = false;
};

}  // namespace host
