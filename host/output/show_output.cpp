#include "host/output/show_output.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <variant>

#include "host/output/period_sound.h"
#include "host/session/quiet_marks.h"
#include "host/session/quiet_picture.h"
#include "platform/program_end.h"

namespace host {
namespace {

// Thrown out of the run under way, through the program, for a run to `at`.
struct Replay {
  machine::Nanos at;
  Landing landing;
};

// A flag that stands while this lives.
class Raised {
 public:
  explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
  ~Raised() { flag_ = false; }
  Raised(const Raised&) = delete;
  Raised& operator=(const Raised&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// A sink's sound: the card's output laid on show time from the moment the sink
// began, each sample frame repeated as the sink asks.
class ShowOutput::SinkSound {
 public:
  SinkSound(ShowSink& sink, machine::Nanos begins, bool period)
      : sink_(sink), timeline_(begins), period_(period && sink.HearsThePeriodStage()) {}

  void Format(const machine::AudioFormat& format) {
    repeat_ = std::max(1, sink_.SoundRepeat(format));
    channels_ = static_cast<size_t>(format.channels);
    machine::AudioFormat repeated = format;
    repeated.frameRate *= repeat_;
    timeline_.Format(repeated);
  }
  void Samples(std::span<const uint8_t> samples, machine::Nanos firstSampleAt) {
    if (repeat_ == 1) return timeline_.Samples(samples, firstSampleAt);
    repeated_.clear();
    for (size_t frame = 0; frame + channels_ <= samples.size(); frame += channels_)
      for (int i = 0; i < repeat_; ++i)
        repeated_.insert(repeated_.end(), samples.begin() + static_cast<ptrdiff_t>(frame),
                         samples.begin() + static_cast<ptrdiff_t>(frame + channels_));
    timeline_.Samples(repeated_, firstSampleAt);
  }
  bool Of(const ShowSink& sink) const { return &sink_ == &sink; }
  void HandUpTo(machine::Nanos upTo) {
    for (AudioStretch& stretch : timeline_.Take(upTo)) {
      if (period_) stage_.Pass(stretch);
      sink_.Sound(stretch);
    }
  }

 private:
  ShowSink& sink_;
  AudioTimeline timeline_;
  int repeat_ = 1;
  size_t channels_ = 1;
  std::vector<uint8_t> repeated_;
  bool period_;
  PeriodSound stage_;
};

// The unit's one listener on the card, for every sink.
class ShowOutput::CardTap final : public machine::AudioSink {
 public:
  explicit CardTap(ShowOutput& output) : output_(output) {}
  void Format(const machine::AudioFormat& format) override {
    output_.format_ = format;
    for (auto& sound : output_.sound_) sound->Format(format);
  }
  void Samples(std::span<const uint8_t> samples, machine::Nanos firstSampleAt) override {
    for (auto& sound : output_.sound_) sound->Samples(samples, firstSampleAt);
  }

 private:
  ShowOutput& output_;
};

ShowOutput::ShowOutput(const Options& options, HostKind host, PngWriter writePng)
    : options_(options),
      quiet_(WithoutOutputs(options)),
      session_(options, host, writePng),
      tap_(std::make_unique<CardTap>(*this)) {
  quiet_.clock = session_.Config().timeOfDayAtStart;
}

ShowOutput::~ShowOutput() {
  if (listener_ >= 0) Pc().RemoveFrameListener(listener_);
  if (Pc().soundCard) Pc().soundCard->RemoveSink(*tap_);
}

void ShowOutput::AddSink(ShowSink& sink) { sinks_.push_back(&sink); }

void ShowOutput::RemoveSink(ShowSink& sink) {
  std::erase(sinks_, &sink);
  std::erase_if(sound_, [&](const auto& sound) { return sound->Of(sink); });
}

const ShowMarks& ShowOutput::MarksMayReplay() {
  if (!marks_) AsideMayReplay([this] { marks_ = QuietShowMarks(quiet_); });
  return *marks_;
}

machine::Nanos ShowOutput::PartStartMayReplay() {
  if (!options_.startAt) return machine::Nanos{0};
  machine::Nanos at = Resolve(*options_.startAt, "--start-at");
  if (!options_.startAt->at) return at;
  AsideMayReplay([&] { at = QuietLanding(quiet_, at); });
  return at;
}

void ShowOutput::AsideMayReplay(const std::function<void()>& aside) {
  aside();
  if (running_) throw Replay{frameAt_, Landing::kFrameFrom};
}

std::vector<TimedKey> ShowOutput::KeysGiven() const {
  std::vector<TimedKey> keys;
  for (const Input& input : inputs_)
    if (auto* stroke = std::get_if<machine::KeyStroke>(&input.what))
      keys.push_back({input.boundary, *stroke});
  return keys;
}

machine::Nanos ShowOutput::Resolve(const ShowMoment& moment, std::string_view flag) {
  return MomentIn(MarksMayReplay(), moment, flag);
}

ProgramEnded ShowOutput::Run() {
  // The quiet run boots a machine of its own: a host with a viewer has its marks
  // found now, not in the middle of the run.
  if (!sinks_.empty() && !marksLater_) MarksMayReplay();
  machine::Nanos from = options_.startAt ? Resolve(*options_.startAt, "--start-at") : machine::Nanos{0};
  landsBy_ = options_.startAt && !options_.startAt->at ? Landing::kFrameFrom : Landing::kPictureAt;
  std::optional<machine::Nanos> stop;
  if (options_.stopAt) stop = Resolve(*options_.stopAt, "--stop-at");
  if (auto why = RefusedStop(from, stop)) throw std::invalid_argument(*why);
  for (;;) {
    try {
      return RunFrom(from, stop);
    } catch (const Replay& replay) {
      from = replay.at;
      landsBy_ = replay.landing;
    }
  }
}

ProgramEnded ShowOutput::RunFrom(machine::Nanos from, std::optional<machine::Nanos> stop) {
  if (listener_ >= 0) Pc().RemoveFrameListener(listener_);
  if (Pc().soundCard) Pc().soundCard->RemoveSink(*tap_);
  session_.Boot(from);
  frameAt_ = boundaryBefore_ = machine::Nanos{0};
  landing_.reset();
  ended_.reset();
  frameNumber_ = 0;
  Attach(from);
  if (stop) Pc().clock.ScheduleLook(*stop, [] { EndProgram(EndReason::Stopped); });
  {
    Raised running(running_);
    ended_ = session_.Run();
  }
  machine::Nanos now = Pc().clock.Now();
  if (live_) {
    HandSound(now);
    for (ShowSink* sink : sinks_) sink->End(now);
  }
  return *ended_;
}

void ShowOutput::Attach(machine::Nanos from) {
  live_ = false;
  liveFrom_ = from;
  nextInput_ = 0;
  sound_.clear();
  format_.reset();
  listener_ = -1;
  if (sinks_.empty()) return;
  if (Pc().soundCard) Pc().soundCard->AddSink(*tap_);
  listener_ = Pc().AddFrameListener([this] { OnFrame(); });
  // Before the first boundary the display stands as the machine started.
  if (from == machine::Nanos{0} || (landsBy_ == Landing::kPictureAt && from < Pc().NextFrameAt()))
    GoLive(machine::Nanos{0});
}

// At a frame boundary: whether the run lands here, the picture at its moment or
// the frame from it.
bool ShowOutput::LandsAt(machine::Nanos boundary) {
  return landsBy_ == Landing::kPictureAt ? Pc().NextFrameAt() > liveFrom_ : boundary >= liveFrom_;
}

void ShowOutput::OnFrame() {
  // A sink that moves show time on passes further frame boundaries: those
  // frames are late, and are dropped.
  if (inFrame_) return;
  Raised reentry(inFrame_);
  machine::Nanos now = Pc().clock.Now();
  boundaryBefore_ = std::exchange(frameAt_, now);
  ++frameNumber_;
  if (!landing_ && LandsAt(now)) landing_ = now;
  ApplyInputs(now);
  if (!live_) {
    if (!landing_) return;
    GoLive(now);
  }
  // The card has caught up to the last boundary: the program has touched it since.
  HandSound(lastFrameAt_);
  lastFrameAt_ = now;
  HandPicture(now);
  for (ShowSink* sink : sinks_) sink->Frame(now);
}

void ShowOutput::ApplyInputs(machine::Nanos boundary) {
  for (; nextInput_ < inputs_.size() && inputs_[nextInput_].boundary <= boundary; ++nextInput_) {
    const auto& what = inputs_[nextInput_].what;
    if (auto* stroke = std::get_if<machine::KeyStroke>(&what))
      Pc().keys.Push(*stroke);
    else
      Pc().clock.AdvanceTo(std::get<machine::Nanos>(what));
  }
}

void ShowOutput::GoLive(machine::Nanos at) {
  live_ = true;
  lastFrameAt_ = at;
  watch_.Forget();
  sound_.clear();
  for (ShowSink* sink : sinks_) {
    auto& sound = sound_.emplace_back(std::make_unique<SinkSound>(*sink, at, options_.periodSound));
    if (format_) sound->Format(*format_);
  }
  for (ShowSink* sink : sinks_) sink->Begin(at);
  HandPicture(at);
}

void ShowOutput::HandSound(machine::Nanos upTo) {
  for (auto& sound : sound_) sound->HandUpTo(upTo);
}

void ShowOutput::HandPicture(machine::Nanos at) {
  auto changed = watch_.Changed(Pc().video);
  if (!changed) return;
  machine::RenderRows(Pc().video, picture_, changed->first, changed->end);
  for (ShowSink* sink : sinks_) sink->Picture(picture_, *changed, at);
}

void ShowOutput::Refresh() { HandPicture(Pc().clock.Now()); }

// The boundary after the one under way, though a sink has moved show time past it.
machine::Nanos ShowOutput::FrameAfter() { return Pc().BoundaryFrom(frameAt_ + machine::Nanos{1}); }

void ShowOutput::PushKey(machine::KeyStroke stroke) {
  inputs_.push_back({frameAt_, FrameAfter(), stroke});
  nextInput_ = inputs_.size();
  Pc().keys.Push(stroke);
}

void ShowOutput::PullUpTo(machine::Nanos when) {
  inputs_.push_back({frameAt_, FrameAfter(), when});
  nextInput_ = inputs_.size();
  Pc().clock.AdvanceTo(when);
}

void ShowOutput::SeekTo(machine::Nanos at, Landing landing) {
  at = std::clamp(at, machine::Nanos{0},
                  std::max(machine::Nanos{0}, MarksMayReplay().length - machine::Nanos{1}));
  // The show time a stalled host pulled up to is its own, not the show's: a
  // seek lands where the show without stalls would be.
  std::erase_if(inputs_, [at, landing](const Input& input) {
    bool fromLanding = landing == Landing::kPictureAt ? input.next > at : input.boundary >= at;
    return fromLanding || std::holds_alternative<machine::Nanos>(input.what);
  });
  throw Replay{at, landing};
}

}  // namespace host
