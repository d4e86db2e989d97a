/*
 * Makes a GIF of part of the show by building a command line for it and running that on a separate
 * show output. The page's words and the scene on show choose the part, whose ends go in as options
 * beside the viewer's keys. Parsing that line gives the options for the run, during which one sink
 * records and another lets the page draw and cancel. Success, refusal and cancelling all end in
 * one report to the page.
 */
#include "host/web/page_clip.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <variant>

#include "host/cli/key_names.h"
#include "host/cli/show_recipe.h"
#include "host/clip/gif_recording.h"
#include "host/output/show_output.h"
#include "host/session/quiet_marks.h"
#include "host/web/page_bridge.h"

namespace host {
namespace {

constexpr char kClipFile[] = "/clip.gif";
constexpr double kYieldMs = 100;  // how long the page goes without a picture while a clip is made

// Thrown from inside a frame to unwind the whole run; SaveClip catches it.
struct Cancelled {};

// Gives the page its progress, and a chance to cancel, now and then of its clock.
class ClipProgress final : public ShowSink {
 public:
  // A length of at least 1 ns keeps the fraction from dividing by zero when the part's ends meet.
  ClipProgress(machine::Nanos from, machine::Nanos to)
      : from_(from), length_(std::max(to - from, machine::Nanos{1})) {}
  void Frame(machine::Nanos at) override {
    if (page::WallMilliseconds() < next_) return;
    if (!page::ClipGoesOn(std::min(1.0, machine::ToSeconds(at - from_) / machine::ToSeconds(length_))))
      throw Cancelled{};
    // Read the clock again, as the page took time of its own: the next 100 ms then go to making
    // the clip.
    next_ = page::WallMilliseconds() + kYieldMs;
  }

 private:
  machine::Nanos from_, length_;
  double next_ = 0;
};

std::string Seconds(machine::Nanos t) {
  char text[32];
  // Nine decimals keep the nanoseconds, so a key returns at its own time: 1.5 s is written
  // 1.500000000.
  std::snprintf(text, sizeof text, "%.9f", machine::ToSeconds(t));
  return text;
}

// The part's clip, made on a machine of its own; its reason where there is none.
std::string MakeClip(const Options& options) {
  ShowOutput output(options, HostKind::kHeadless, nullptr);
  machine::Nanos from = output.PartStartMayReplay();
  machine::Nanos to =
      options.stopAt ? output.Resolve(*options.stopAt, "--stop-at") : output.MarksMayReplay().length;
  // The recipe is worked out here, before the run, and the callback just hands that text back.
  GifRecording clip(*options.recordVideo, options.videoWidth, options.videoHeight,
                    [recipe = RecipeText(options, from, page::DataHashes())] { return recipe; });
  ClipProgress progress(from, to);
  output.AddSink(clip);
  output.AddSink(progress);
  output.Run();
  output.RemoveSink(progress);
  output.RemoveSink(clip);
  return clip.Whole() ? "" : "The clip could not be written.";
}

}  // namespace

ClipPart ClipPartAsked(std::string_view words, const ShowMarks& marks, const std::string& scene) {
  // A space means two marked ends: "12.5 20" gives from 12.5, to 20 and the name 12.5-20.
  if (auto space = words.find(' '); space != std::string_view::npos) {
    std::string from(words.substr(0, space)), to(words.substr(space + 1));
    return {from, to, from + "-" + to};
  }
  auto on = std::find_if(marks.scenes.begin(), marks.scenes.end(),
                         [&](const SceneMark& s) { return s.name == scene; });
  // A scene not in the marks, such as the empty name before the first one, falls back to the first
  // scene; a show without scenes is taken whole from 0.
  if (on == marks.scenes.end()) on = marks.scenes.begin();
  if (on == marks.scenes.end()) return {"0", "", "show"};
  auto next = on + 1;
  return {on->name, next == marks.scenes.end() ? "" : next->name, on->name};
}

std::vector<std::string> ClipArguments(const Options& run, const std::vector<TimedKey>& keys,
                                       const ClipPart& part, const std::string& file) {
  std::vector<std::string> words;
  // Drops the run's own start together with the value in the word after it, as the part brings its
  // own. The words "--start-at 10 --speed 2" leave "--speed 2".
  for (size_t i = 0; i < run.arguments.size(); ++i) {
    if (run.arguments[i] == "--start-at")
      ++i;
    else
      words.push_back(run.arguments[i]);
  }
  // A key that has no name for the command line is left out.
  for (const TimedKey& key : keys)
    if (auto name = KeyNameFor(key.stroke)) words.push_back("--key=" + Seconds(key.at) + "=" + *name);
  words.push_back("--start-at=" + part.from);
  if (!part.to.empty()) words.push_back("--stop-at=" + part.to);
  words.push_back("--record-video=" + file);
  return words;
}

// The command line's options, or the one line that refuses them.
std::variant<Options, std::string> Parsed(const std::vector<std::string>& words) {
  // These pointers lead into `words`, which must stay unchanged until parsing is done.
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  auto parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (auto* exit = std::get_if<Exit>(&parsed)) return exit->why.empty() ? exit->text : exit->why;
  return std::get<Options>(std::move(parsed));
}

void SaveClip(const Options& run, const std::vector<TimedKey>& keys, std::string_view asked,
              const std::string& scene) {
  // The scenes of the show as the viewer's keys made it: a key may end one early, or the show.
  Options keyed = run;
  // The keys join this copy for the marks alone. The clip gets them as --key words instead, so
  // they are not entered twice.
  keyed.keys.insert(keyed.keys.end(), keys.begin(), keys.end());
  ClipPart part = ClipPartAsked(asked, QuietShowMarks(keyed), scene);
  auto clip = Parsed(ClipArguments(run, keys, part, kClipFile));
  std::string why;
  bool made = false;
  if (auto* refused = std::get_if<std::string>(&clip)) {
    why = *refused;
  } else {
    // Cancelling leaves `why` empty and `made` false, and the page knows it by that pair; a
    // failure carries its reason.
    try {
      why = MakeClip(std::get<Options>(clip));
      made = why.empty();
    } catch (const Cancelled&) {
    } catch (const std::invalid_argument& refused) {
      why = refused.what();
    }
  }
  page::ClipEnded(part.name, made, kClipFile, why);
}

}  // namespace host
