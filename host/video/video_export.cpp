/*
 * Runs a show and records it on the way when a video is asked for. The span of show time is
 * settled before the run, since the marks, the recipe tags and the progress are all laid out from
 * it. A .gif goes to a GifRecording, another file to a VideoRecording; either is added to the
 * output as a sink beside its progress, the show runs, and both sinks come off before the
 * recording is asked whether it is whole. What a window's viewer gave is fetched through a
 * callback, since it is known only at the end.
 */
#include "host/video/video_export.h"

#include <iostream>

#include "host/clip/gif_recording.h"
#include "host/files/captions_file.h"
#include "host/files/output_file.h"
#include "host/marks/show_marks.h"
#include "host/video/recipe.h"
#include "host/video/video_progress.h"
#include "host/video/video_recording.h"
#include "host/video/video_verify.h"
#include "host/video/window_inputs.h"

namespace host {
namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

VideoSettings SettingsFor(const Options& options) {
  VideoSettings settings;
  // Needs recordVideo set and an extension that VideoFormFor knows (.mkv, .mp4 or .webm); .gif has
  // gone to RunGifRecording by then.
  settings.file = *options.recordVideo;
  settings.form = *VideoFormFor(settings.file);
  settings.width = options.videoWidth;
  settings.height = options.videoHeight;
  settings.fps = options.videoFps;
  settings.look = options.look.value_or(Look::kSharp);
  return settings;
}

// The part of the show the video holds, in show time.
struct ShowSpan {
  machine::Nanos from, to;
};

ShowSpan SpanOf(const Options& options, ShowOutput& output) {
  machine::Nanos from = output.PartStartMayReplay();
  machine::Nanos to =
      options.stopAt ? output.Resolve(*options.stopAt, "--stop-at") : output.MarksMayReplay().length;
  return {from, to};
}

// The show's marks on the video's own time: the scene under way at its start
// begins with it, and the lines on screen stand from then.
ShowMarks MarksWithin(const ShowMarks& show, ShowSpan span) {
  ShowMarks marks;
  marks.length = span.to - span.from;
  for (size_t i = 0; i < show.scenes.size(); ++i) {
    // A scene is left out when the next has begun by the span's start. With scenes at 0, 10 and 20
    // s and a span of 12 to 18 s, the first is overtaken, the second is moved up to 12 and so
    // marked at 0, and the third starts too late.
    bool overtaken = i + 1 < show.scenes.size() && show.scenes[i + 1].at <= span.from;
    if (!overtaken && show.scenes[i].at < span.to)
      marks.scenes.push_back({show.scenes[i].name, std::max(show.scenes[i].at, span.from) - span.from});
  }
  marks.captions = CuesWithin(show.captions, span.from, span.to);
  return marks;
}

// A window's recording keeps what its viewer gave beside its recipe, known once the show ends.
std::map<std::string, std::string> ViewerTags(ShowOutput& output) {
  if (output.Session().Host() != HostKind::kWindow) return {};
  return {{kWindowTag, WindowText(InputsOf(output))}};
}

}  // namespace

// A clip needs no encoder library: it is ours.
int RunGifRecording(const Options& options, ShowOutput& output,
                    const std::function<void(const ProgramEnded&)>& ended, bool replay) {
  ShowSpan span = SpanOf(options, output);
  auto recipe = RecipeTags(options, output.Session(), span.from);
  GifRecording clip(*options.recordVideo, options.videoWidth, options.videoHeight, [&] {
    // A copy, as merge adds to it; where both maps hold a name, the recipe's value stays.
    auto tags = recipe;
    tags.merge(ViewerTags(output));
    return TagsText(tags);
  });
  VideoProgress progress(
      *options.recordVideo, [&] { return clip.Frames(); }, span.to - span.from, replay);
  output.AddSink(clip);
  output.AddSink(progress);
  ProgramEnded end = output.Run();
  if (ended) ended(end);
  output.RemoveSink(progress);
  output.RemoveSink(clip);
  if (clip.Whole()) progress.Done();
  return ReportEnd(end);
}

int RunShowRecording(const Options& options, ShowOutput& output,
                     const std::function<void(const ProgramEnded&)>& ended, bool replay) {
  if (options.recordVideo && options.recordVideo->extension() == ".gif")
    return RunGifRecording(options, output, ended, replay);
  std::unique_ptr<VideoRecording> video;
  ShowSpan span{};
  if (options.recordVideo) {
    VideoSettings settings = SettingsFor(options);
    span = SpanOf(options, output);
    settings.marks = MarksWithin(output.MarksMayReplay(), span);
    settings.tags = RecipeTags(options, output.Session(), span.from);
    if (output.Session().Host() == HostKind::kWindow)
      settings.tagsAtEnd = [&output] { return ViewerTags(output); };
    settings.reference = replay;
    // Asked before the recording is made, so that one message names the lacking encoders together
    // and the exit status tells this from a failed output.
    if (auto missing = MissingEncoders(settings.form, settings.reference); !missing.empty()) {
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
  // Declared after video and so destroyed before it: its callback reads the recording's frame
  // count.
  std::optional<VideoProgress> progress;
  if (video) {
    progress.emplace(
        *options.recordVideo, [&] { return video->FramesWritten(); }, span.to - span.from, replay);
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
  // A check takes the place of the recording: VerifyVideo gets the options, and no ShowOutput is
  // made here.
  if (options.verify) return VerifyVideo(options, writePng);
  ShowOutput output(options, HostKind::kHeadless, writePng);
  return RunShowRecording(options, output);
}

}  // namespace host
