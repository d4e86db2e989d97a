#include "host/video/video_export.h"

#include <iostream>

#include "host/headless/headless_host.h"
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

}  // namespace

int RunShowRecording(const Options& options, ShowSession& session,
                     const std::function<void(const ProgramEnded&)>& ended,
                     std::optional<machine::Nanos> expectedLength) {
  std::unique_ptr<VideoRecording> video;
  if (options.recordVideo) {
    VideoSettings settings = SettingsFor(options);
    if (auto missing = MissingEncoders(settings.form); !missing.empty()) {
      std::cerr << "vorl-intro: --record-video '" << settings.file.string()
                << "': this FFmpeg has no encoder " << Joined(missing) << "\n";
      return kEncoderMissing;
    }
    try {
      video = std::make_unique<VideoRecording>(session.Pc(), settings);
    } catch (const VideoError& error) {
      ReportOutputFailure("--record-video", settings.file, error.what());
      return kOutputFailed;
    }
  }
  std::optional<VideoProgress> progress;
  if (video) progress.emplace(*options.recordVideo, session.Pc(), *video, expectedLength);
  ProgramEnded end = session.Run();
  if (ended) ended(end);
  if (video && video->Finish(session.Pc().clock.Now())) progress->Done();
  return ReportEnd(end);
}

int RunHeadlessRecording(const Options& options) {
  if (!options.recordVideo) return RunHeadless(options);
  machine::Nanos length = QuietShowMarks(options).length;
  ShowSession session(options, HostKind::kHeadless);
  return RunShowRecording(options, session, {}, length);
}

}  // namespace host
