#include "host/web/page_show.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "host/cli/key_names.h"
#include "host/web/page_bridge.h"
#include "host/web/page_clip.h"

namespace host {
namespace {

double Milliseconds(machine::Nanos t) { return machine::ToSeconds(t) * 1000; }

std::optional<TimeCommand> CommandNamed(std::string_view name) {
  static constexpr std::pair<std::string_view, TimeCommand> kNames[] = {
      {"play-pause", TimeCommand::kPlayPause}, {"frame-step", TimeCommand::kFrameStep},
      {"frame-back", TimeCommand::kFrameBack}, {"back", TimeCommand::kBack},
      {"forward", TimeCommand::kForward},      {"previous-scene", TimeCommand::kPreviousScene},
      {"next-scene", TimeCommand::kNextScene}, {"restart", TimeCommand::kRestart},
  };
  for (const auto& [known, command] : kNames)
    if (name == known) return command;
  return std::nullopt;
}

// A cue that the next one does not grow: its line stands whole from its start.
bool LineWhole(const std::vector<CaptionCue>& cues, size_t i) {
  return i + 1 == cues.size() || cues[i + 1].from != cues[i].to ||
         !cues[i + 1].text.starts_with(cues[i].text);
}

}  // namespace

PageShow::PageShow(ShowOutput& output, PageView& view, const Options& options, bool sound)
    : output_(output),
      view_(view),
      options_(options),
      sound_(sound),
      onTime_(*this, machine::Nanos{0}, kMaxLag),
      runAhead_(*this, kRunAhead, kMaxLag),
      control_(output, *this, *this) {
  output_.AddSink(*this);
  // The quiet run for the seek bar's marks costs the page tens of milliseconds:
  // the first picture comes first.
  output_.FindMarksLater();
}

machine::Nanos PageShow::Now() const { return machine::FromSeconds(page::WallMilliseconds() / 1000); }

void PageShow::SleepUntil(machine::Nanos when) {
  page::SleepUntil(Milliseconds(when));
  Present();
  shown_ = true;
}

// A timer wait wakes at its moment, not for the visitor: input then waits for it.
void PageShow::WaitForInput(std::optional<machine::Nanos> until) {
  if (until)
    page::SleepUntil(Milliseconds(*until));
  else
    page::WaitForInput();
}

// Show time from here on runs with the wall clock.
void PageShow::Begin(machine::Nanos at) {
  // The replay back from a run aside goes on with what the page was told.
  if (!std::exchange(leftForAside_, false)) {
    scene_.clear();
    toldTo_ = at;
  }
  if (output_.HasMarks()) SendMarks();
  Resume(at);
  beginning_ = true;
}

void PageShow::Resume(machine::Nanos at) {
  onTime_.Start(at);
  runAhead_.Start(at);
  page::Started(page::WallMilliseconds() - Milliseconds(at));
  page::Held(false, machine::ToSeconds(at));
}

// The first picture after a beginning is shown at once, the others at their moment.
void PageShow::Picture(const machine::Picture& picture, RowSpan changed, machine::Nanos at) {
  view_.Take(picture, changed, at);
  if (!std::exchange(beginning_, false)) return;
  Present();
  shown_ = true;
}

void PageShow::Sound(const AudioStretch& stretch) {
  // A line held at the middle level is silence, which the page plays without being sent it.
  if (!sound_ || std::all_of(stretch.bytes.begin(), stretch.bytes.end(), [](uint8_t v) { return v == 0x80; }))
    return;
  page::PlaySamples(stretch.bytes, stretch.format.channels, stretch.format.frameRate,
                    machine::ToSeconds(stretch.startsAt));
}

// Finding the marks replays the show to the boundary under way, which the
// visitor does not see.
void PageShow::SendMarks() {
  if (marksSent_) return;
  leftForAside_ = !output_.HasMarks();
  const ShowMarks& marks = output_.MarksMayReplay();
  leftForAside_ = false;
  marksSent_ = true;
  page::Marks(marks);
}

// The page's facts of the show: the scene on show and each line as it stands whole.
void PageShow::Tell(machine::Nanos at) {
  if (std::string scene = control_.SceneAt(at); scene != scene_) page::Scene(scene_ = scene);
  const auto& cues = output_.MarksMayReplay().captions;
  for (size_t i = 0; i < cues.size(); ++i)
    if (cues[i].from > toldTo_ && cues[i].from <= at && LineWhole(cues, i)) page::Line(cues[i].text);
  toldTo_ = at;
}

void PageShow::Frame(machine::Nanos at) {
  // The page needs the marks for what it tells, once its first picture is up
  // and the picture holds still, so that the replay to find them costs no frame.
  if (shown_ && !view_.Pending()) SendMarks();
  if (marksSent_) Tell(at);
  if (auto behind = (view_.Pending() ? onTime_ : runAhead_).AtFrame(at)) output_.PullUpTo(*behind);
  // Keys pressed while the page waited belong to this boundary.
  TakeKeys();
  TakeCommands(at);
  control_.AtFrame(at);
}

// Show time stands still: the picture holds, the sound already scheduled plays
// out, and the page wakes only for the visitor and for a change of its size.
void PageShow::Held(bool held, machine::Nanos at) {
  if (!held) return Resume(at);
  Present();
  page::Held(true, machine::ToSeconds(at));
  // Reverse play behind its frames seeks again at once: the page takes the
  // visitor's input and shows the picture first.
  page::SleepUntil(page::WallMilliseconds());
}

void PageShow::TakeInput(machine::Nanos at) {
  TakeKeys();
  TakeCommands(at);
  Present();  // fitted anew when the page changed size
}

// A seek leaves this run for a replay, from inside the call.
void PageShow::TakeCommands(machine::Nanos at) {
  for (;;) {
    auto command = waiting_ ? std::exchange(waiting_, std::nullopt) : page::TakeCommand();
    if (!command) return;
    // The scenes come before the command that needs them: finding them leaves the
    // run, and the command waits for the run that goes on from here.
    waiting_ = command;
    SendMarks();
    waiting_.reset();
    if (command->starts_with("seek ")) control_.SeekTo(machine::FromSeconds(std::stod(command->substr(5))));
    if (command->starts_with("clip")) SaveClip(std::string_view(*command).substr(4), at);
    if (auto known = CommandNamed(*command)) control_.Command(*known, at);
    // A drag of the seek bar, and the press-and-hold of reverse play.
    if (command->starts_with("scrub-")) control_.Scrub(*command == "scrub-start");
    if (command->starts_with("reverse-")) control_.Reverse(*command == "reverse-start");
  }
}

// The clip is made on the platform's one machine: the show on the page then
// replays to this boundary, as it stood.
void PageShow::SaveClip(std::string_view part, machine::Nanos at) {
  if (part.starts_with(' ')) part.remove_prefix(1);
  std::string scene = control_.SceneAt(at);
  leftForAside_ = true;
  output_.AsideMayReplay([&] { host::SaveClip(options_, output_.KeysGiven(), part, scene); });
  leftForAside_ = false;
}

void PageShow::TakeKeys() {
  while (auto name = page::TakeKey())
    if (auto stroke = KeyStrokeForName(*name)) output_.PushKey(*stroke);
}

}  // namespace host
