#include "host/video/video_export.h"

#include <iostream>

#include "host/headless/headless_host.h"
#include "host/video/video_progress.h"
#include "host/video/video_recording.h"

namespace host {
namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

std::unique_ptr<VideoRecording> StartVideo(const Options& options, machine::Machine& pc) {
  VideoSettings settings;
  settings.file = *options.recordVideo;
  settings.form = *VideoFormFor(settings.file);
  settings.width = options.videoWidth;
  settings.height = options.videoHeight;
  settings.fps = options.videoFps;
  if (auto missing = MissingEncoders(settings.form); !missing.empty())
    throw VideoError(
        "cannot write '" + settings.file.string() + "': this FFmpeg has no encoder " + Joined(missing),
        kEncoderMissing);
  return std::make_unique<VideoRecording>(pc, settings);
}

machine::Nanos QuietShowLength(const Options& options) {
  Options quiet = options;
  quiet.screenshots.clear();
  quiet.recordAudio.reset();
  quiet.timeline.reset();
  quiet.tracePorts.reset();
  quiet.recordVideo.reset();
  ShowSession session(quiet, HostKind::kHeadless);
  session.Run();
  return session.Pc().clock.Now();
}

}  // namespace

int RunShowRecording(const Options& options, ShowSession& session, const std::function<void()>& ended,
                     std::optional<machine::Nanos> expectedLength) {
  if (!options.recordVideo) {
    ProgramEnded end = session.Run();
    if (ended) ended();
    return ReportEnd(end);
  }
  try {
    auto video = StartVideo(options, session.Pc());
    VideoProgress progress(*options.recordVideo, session.Pc(), *video, expectedLength);
    ProgramEnded end = session.Run();
    if (ended) ended();
    video->Finish(session.Pc().clock.Now());
    progress.Done();
    return ReportEnd(end);
  } catch (const VideoError& error) {
    std::cerr << "vorl-intro: " << error.what() << "\n";
    return error.status;
  }
}

int RunHeadlessRecording(const Options& options) {
  if (!options.recordVideo) return RunHeadless(options);
  machine::Nanos length = QuietShowLength(options);
  ShowSession session(options, HostKind::kHeadless);
  return RunShowRecording(options, session, {}, length);
}

}  // namespace host
