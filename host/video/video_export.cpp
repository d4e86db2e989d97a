#include "host/video/video_export.h"

#include <iostream>

#include "host/output_file.h"
#include "host/show_marks.h"
#include "host/video/video_progress.h"
#include "host/video/video_recording.h"

namespace host {
namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

VideoSettings SettingsFor(const Options& options) {
  VideoSettings settings;
  settings.file = *options.recordVideo;
  settings.form = *VideoFormFor(settings.file);
  settings.width = options.videoWidth;
  settings.height = options.videoHeight;
  settings.fps = options.videoFps;
  return settings;
}

// What the progress bar counts towards: the part of the show the video holds.
machine::Nanos ExpectedLength(const Options& options, ShowOutput& output) {
  machine::Nanos from = options.startAt ? output.Resolve(*options.startAt, "--start-at") : machine::Nanos{0};
  machine::Nanos to = options.stopAt ? output.Resolve(*options.stopAt, "--stop-at") : output.Marks().length;
  return to - from;
}

}  // namespace

int RunShowRecording(const Options& options, ShowOutput& output,
                     const std::function<void(const ProgramEnded&)>& ended) {
  std::unique_ptr<VideoRecording> video;
  if (options.recordVideo) {
    VideoSettings settings = SettingsFor(options);
    if (auto missing = MissingEncoders(settings.form); !missing.empty()) {
      std::cerr << "vorl-intro: --record-video '" << settings.file.string()
                << "': this FFmpeg has no encoder " << Joined(missing) << "\n";
      return kEncoderMissing;
    }
    try {
      video = std::make_unique<VideoRecording>(settings);
    } catch (const VideoError& error) {
      ReportOutputFailure("--record-video", settings.file, error.what());
      return kOutputFailed;
    }
  }
  std::optional<VideoProgress> progress;
  if (video) {
    progress.emplace(*options.recordVideo, *video, ExpectedLength(options, output));
    output.AddSink(*video);
    output.AddSink(*progress);
  }
  ProgramEnded end = output.Run();
  if (ended) ended(end);
  if (video) {
    output.RemoveSink(*progress);
    output.RemoveSink(*video);
    if (video->Whole()) progress->Done();
  }
  return ReportEnd(end);
}

int RunHeadlessRecording(const Options& options, PngWriter writePng) {
  ShowOutput output(options, HostKind::kHeadless, writePng);
  return RunShowRecording(options, output);
}

}  // namespace host
