// Show time held to a wall clock and moved by the viewer: pacing, pause, frame
// steps, seeks and scenes, on a fake wall clock, exactly and without sleeping.
#include "host/output/time_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include "platform/program_end.h"

namespace {

using host::TimeCommand;
using machine::FromSeconds;
using machine::Nanos;
using namespace std::chrono_literals;

// One of the viewer's inputs, given once the wall clock reaches `wall`.
struct Input {
  Nanos wall;
  std::function<void(host::TimeControl&, Nanos at)> act;
};

Input Do(TimeCommand command, Nanos wall = Nanos{0}) {
  return {wall, [command](host::TimeControl& control, Nanos at) { control.Command(command, at); }};
}
Input SeekTo(Nanos to) {
  return {Nanos{0}, [to](host::TimeControl& control, Nanos) { control.SeekTo(to); }};
}
Input SeekTo(Nanos to, Nanos wall) {
  return {wall, [to](host::TimeControl& control, Nanos) { control.SeekTo(to); }};
}
Input Scrub(bool held, Nanos wall) {
  return {wall, [held](host::TimeControl& control, Nanos) { control.Scrub(held); }};
}
Input Reverse(bool held, Nanos wall) {
  return {wall, [held](host::TimeControl& control, Nanos) { control.Reverse(held); }};
}

// A wall clock that moves only when the host waits: a replay takes no time. A
// slow host wakes `late` after the time it asked for, though not past an input.
class FakeWall : public host::WallClock {
 public:
  Nanos Now() const override { return now; }
  void SleepUntil(Nanos when) override {
    sleptUntil = when;
    now = std::max(now, when);
  }
  // To the next input or `until`; with neither, the viewer has gone.
  void WaitForInput(std::optional<Nanos> until) override {
    std::optional<Nanos> input;
    if (script && next < script->size()) input = (*script)[next].wall;
    if (until && (!input || *until < *input)) {
      now = std::max(now, input ? std::min(*until + late, *input) : *until + late);
    } else {
      if (!input) EndProgram(EndReason::Closed);
      now = std::max(now, *input);
    }
  }
  Nanos now{5s};
  Nanos late{0};
  std::optional<Nanos> sleptUntil;
  const std::vector<Input>* script = nullptr;
  size_t next = 0;
};

uint64_t Hash(const std::vector<uint32_t>& pixels) {
  uint64_t hash = 14695981039346656037u;
  for (uint32_t pixel : pixels) hash = (hash ^ pixel) * 1099511628211u;
  return hash;
}

host::Options OurShow() {
  host::Options options;
  options.dir = "data";
  return options;
}

// The whole show without a viewer: its frame boundaries and the picture at each.
struct WholeRun : host::ShowSink {
  std::vector<Nanos> frames;
  std::map<Nanos, uint64_t> pictures;
  uint64_t picture = 0;

  void Picture(const machine::Picture& shown, host::RowSpan, Nanos) override { picture = Hash(shown.pixels); }
  void Frame(Nanos at) override {
    frames.push_back(at);
    pictures[at] = picture;
  }
  // The first frame boundary at or after `at`, where a step or a scene from `at`
  // lands; the last at or before it, whose picture is on show at `at` (before
  // the first, the show holds at the first).
  Nanos After(Nanos at) const { return *std::lower_bound(frames.begin(), frames.end(), at); }
  Nanos OnShow(Nanos at) const {
    auto after = std::upper_bound(frames.begin(), frames.end(), at);
    return after == frames.begin() ? frames[0] : *std::prev(after);
  }
  Nanos Before(Nanos at) const { return *std::prev(std::lower_bound(frames.begin(), frames.end(), at)); }
};

const WholeRun& Whole() {
  static const WholeRun whole = [] {
    WholeRun run;
    host::Options options = OurShow();
    host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
    output.AddSink(run);
    output.Run();
    return run;
  }();
  return whole;
}

const host::ShowMarks& Marks() {
  static const host::ShowMarks marks = [] {
    host::Options options = OurShow();
    host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
    return output.MarksMayReplay();
  }();
  return marks;
}

struct Stood {
  Nanos at;
  uint64_t picture;
  bool operator==(const Stood&) const = default;
};

// A host with a viewer on the fake wall clock: show time is paced to it, and the
// script's inputs are given at the frame boundaries and while the show is held.
class ScriptedHost final : public host::ShowSink, host::Viewer {
 public:
  ScriptedHost(host::ShowOutput& output, std::vector<Input> script, bool paused, Nanos late)
      : script_(std::move(script)), pacer_(wall_, Nanos{0}, 1h), control_(output, wall_, *this, paused) {
    wall_.script = &script_;
    wall_.late = late;
    output.AddSink(*this);
  }
  std::vector<Stood> holds;

 private:
  void Begin(Nanos at) override { pacer_.Start(at); }
  void Picture(const machine::Picture& shown, host::RowSpan, Nanos) override {
    picture_ = Hash(shown.pixels);
  }
  // While paused, each input waits for a hold of its own.
  void Frame(Nanos at) override {
    pacer_.AtFrame(at);
    if (!control_.Paused()) TakeInput(at);
    control_.AtFrame(at);
  }
  void Held(bool held, Nanos at) override {
    if (held)
      holds.push_back({at, picture_});
    else
      pacer_.Start(at);
  }
  void TakeInput(Nanos at) override {
    while (wall_.next < script_.size() && script_[wall_.next].wall <= wall_.now)
      script_[wall_.next++].act(control_, at);
  }

  std::vector<Input> script_;
  FakeWall wall_;
  host::Pacer pacer_;
  host::TimeControl control_;
  uint64_t picture_ = 0;
};

// Where the show stood still, from `from` (paused there, or playing from there)
// with the inputs at their wall times from the start.
std::vector<Stood> Holds(std::optional<Nanos> from, bool paused, std::vector<Input> script,
                         Nanos late = Nanos{0}) {
  host::Options options = OurShow();
  if (from) options.startAt = host::ShowMoment{*from, {}};
  Nanos start = FakeWall().now;
  for (Input& input : script) input.wall += start;
  host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
  ScriptedHost host(output, std::move(script), paused, late);
  output.Run();
  return host.holds;
}

// The whole show's picture at each of these frame boundaries.
std::vector<Stood> WholeAt(const std::vector<Nanos>& boundaries) {
  std::vector<Stood> holds;
  for (Nanos at : boundaries) holds.push_back({at, Whole().pictures.at(at)});
  return holds;
}

std::vector<double> Seconds(const std::vector<Stood>& holds) {
  std::vector<double> seconds;
  for (const Stood& held : holds) seconds.push_back(machine::ToSeconds(held.at));
  return seconds;
}

TEST(TimeControl, APauseHoldsShowTimeWhileTheWallClockRunsAndFrameStepsGoOneBoundaryEach) {
  const WholeRun& whole = Whole();
  // Playing from 2 s: paused after 1 s, three steps over 5 s of wall time, and
  // 1 s of play before the next pause.
  auto holds = Holds(
      FromSeconds(2), false,
      {Do(TimeCommand::kPlayPause, 1s), Do(TimeCommand::kFrameStep, 2s), Do(TimeCommand::kFrameStep, 4s),
       Do(TimeCommand::kFrameStep, 6s), Do(TimeCommand::kPlayPause, 7s), Do(TimeCommand::kPlayPause, 8s)});
  auto first = std::ranges::find(whole.frames, whole.After(whole.OnShow(FromSeconds(2)) + 1s));
  std::vector<Nanos> expected(first, first + 4);
  expected.push_back(whole.After(expected.back() + 1s));
  EXPECT_EQ(holds, WholeAt(expected)) << ::testing::PrintToString(Seconds(holds)) << " for "
                                      << ::testing::PrintToString(Seconds(WholeAt(expected)));
}

// Steps given faster than the frames they let through are each taken.
TEST(TimeControl, StepsGivenAtOnceGoAFrameEach) {
  const WholeRun& whole = Whole();
  auto holds =
      Holds(FromSeconds(2), true, {Do(TimeCommand::kFrameStep, 1s), Do(TimeCommand::kFrameStep, 1s)});
  auto first = std::ranges::find(whole.frames, whole.OnShow(FromSeconds(2)));
  EXPECT_EQ(holds, WholeAt({first[0], first[2]})) << ::testing::PrintToString(Seconds(holds));
}

struct SeekCase {
  const char* what;
  std::optional<double> from;  // paused on the picture on show there
  std::vector<TimeCommand> commands;
  std::vector<double> lands;  // each seek lands on the first frame boundary at or after
};

// Each seek is given while the show is held, and the show stays paused where it lands.
TEST(TimeControl, SeeksAndScenesLandOnTheFirstFrameBoundaryFromTheirTarget) {
  const host::ShowMarks& marks = Marks();
  auto scene = [&](size_t index) { return machine::ToSeconds(marks.scenes.at(index).at); };
  ASSERT_GE(marks.scenes.size(), 6u);
  double melt = scene(4);
  const SeekCase cases[] = {
      {"5 s steps add up from their targets",
       0.0,
       std::vector<TimeCommand>(5, TimeCommand::kForward),
       {5, 10, 15, 20, 25}},
      {"5 s back, and back past the start",
       12.0,
       {TimeCommand::kBack, TimeCommand::kBack, TimeCommand::kBack},
       {7, 2, 0}},
      {"the next scenes", 0.0, {TimeCommand::kNextScene, TimeCommand::kNextScene}, {scene(1), scene(2)}},
      {"this scene's start, then within its first second the one before",
       melt + 1.5,
       {TimeCommand::kPreviousScene, TimeCommand::kPreviousScene},
       {melt, scene(3)}},
      {"the start", 20.0, {TimeCommand::kRestart}, {0}},
  };
  for (const SeekCase& c : cases) {
    std::vector<Input> script;
    for (TimeCommand command : c.commands) script.push_back(Do(command));
    std::vector<Nanos> expected{Whole().OnShow(FromSeconds(*c.from))};
    for (double lands : c.lands) expected.push_back(Whole().After(FromSeconds(lands)));
    auto holds = Holds(FromSeconds(*c.from), true, script);
    EXPECT_EQ(holds, WholeAt(expected)) << c.what << ": " << ::testing::PrintToString(Seconds(holds))
                                        << " for " << ::testing::PrintToString(Seconds(WholeAt(expected)));
  }
}

// A moment named (the seek bar's, a link's) holds the picture on show there, a
// frame boundary at or before it, in the text mode, 13h and the 59.94 Hz mode;
// a 5 s step from there counts from the moment and lands on the frame after.
TEST(TimeControl, AMomentNamedHoldsThePictureOnShowThereAndAStepFromItTheFrameAfter) {
  const WholeRun& whole = Whole();
  const Nanos moments[] = {FromSeconds(0.7301), FromSeconds(12.3456), FromSeconds(24.0071)};
  std::vector<Input> script;
  std::vector<Nanos> expected{whole.frames[0]};
  for (Nanos at : moments) {
    script.push_back(SeekTo(at));
    script.push_back(Do(TimeCommand::kBack));
    expected.push_back(whole.OnShow(at));
    expected.push_back(whole.After(at - host::TimeControl::kSeekStep));
  }
  auto holds = Holds(std::nullopt, true, script);
  EXPECT_EQ(holds, WholeAt(expected)) << ::testing::PrintToString(Seconds(holds)) << " for "
                                      << ::testing::PrintToString(Seconds(WholeAt(expected)));
  for (Nanos at : moments) EXPECT_LT(whole.OnShow(at), at) << "a moment between boundaries";
}

// In every mode, the 59.94 Hz one's own frames too: the frame before is the
// whole show's frame before.
TEST(TimeControl, AFrameStepBackLandsOnTheBoundaryBeforeFromEveryTenthOfTheShow) {
  const WholeRun& whole = Whole();
  std::vector<Input> script;
  std::vector<Nanos> expected{whole.frames[0]};
  for (size_t k = 10; k < whole.frames.size(); k += 10) {
    script.push_back(SeekTo(whole.frames[k]));
    script.push_back(Do(TimeCommand::kFrameBack));
    expected.push_back(whole.frames[k]);
    expected.push_back(whole.frames[k - 1]);
  }
  auto holds = Holds(std::nullopt, true, script);
  ASSERT_EQ(holds.size(), expected.size());
  for (size_t i = 0; i < holds.size(); ++i)
    ASSERT_EQ(holds[i], WholeAt({expected[i]})[0])
        << "hold " << i << " at " << machine::ToSeconds(holds[i].at);
}

// Held for 1 s of wall time from 20 s, on a host whose seeks take no time: every
// frame boundary back to 19 s in turn, and paused there once let go.
TEST(TimeControl, ReversePlayGoesBackOneFrameForEachFrameOfWallTime) {
  const WholeRun& whole = Whole();
  auto holds = Holds(FromSeconds(20), true, {Reverse(true, 0s), Reverse(false, 1s)});
  Nanos from = whole.OnShow(FromSeconds(20));
  std::vector<Nanos> expected;
  for (auto at = std::ranges::find(whole.frames, from); *at >= from - 1s; --at) expected.push_back(*at);
  EXPECT_EQ(holds, WholeAt(expected)) << ::testing::PrintToString(Seconds(holds)) << " for "
                                      << ::testing::PrintToString(Seconds(WholeAt(expected)));
}

// A host that takes 50 ms for each frame back draws fewer of them, and let go it
// stands where a host at the display's rate would have.
TEST(TimeControl, ReversePlayOnASlowHostDropsFramesAndIsLetGoWhereTheHoldReached) {
  const WholeRun& whole = Whole();
  auto holds = Holds(FromSeconds(20), true, {Reverse(true, 0s), Reverse(false, 1s)}, 50ms);
  Nanos from = whole.OnShow(FromSeconds(20));
  ASSERT_GT(holds.size(), 2u);
  EXPECT_LT(holds.size(), 30u) << "frames dropped";
  EXPECT_EQ(holds.front(), WholeAt({from})[0]);
  EXPECT_EQ(holds.back(), WholeAt({whole.After(from - 1s)})[0]) << machine::ToSeconds(holds.back().at);
  EXPECT_TRUE(std::is_sorted(holds.rbegin(), holds.rend(), [](auto& a, auto& b) { return a.at < b.at; }));
}

// A drag of the bar stands the show at each seek it makes; let go, the show
// plays on from the last if it played before, and stays there if it stood.
TEST(TimeControl, AScrubHoldsEachSeekAndLetGoPlaysOnOnlyIfItPlayed) {
  const WholeRun& whole = Whole();
  for (bool paused : {false, true}) {
    auto holds = Holds(FromSeconds(2), paused,
                       {Scrub(true, 1s), SeekTo(8s, 2s), SeekTo(12s, 3s), Scrub(false, 4s), SeekTo(15s, 4s),
                        Do(TimeCommand::kPlayPause, 5s)});
    Nanos start = whole.OnShow(FromSeconds(2));
    std::vector<Nanos> expected{paused ? start : whole.After(start + 1s), whole.OnShow(8s),
                                whole.OnShow(12s)};
    // Playing on from 15 s, the play key at 5 s of wall time pauses it 1 s later.
    expected.push_back(paused ? whole.OnShow(15s) : whole.After(whole.OnShow(15s) + 1s));
    EXPECT_EQ(holds, WholeAt(expected)) << ::testing::PrintToString(Seconds(holds)) << " for "
                                        << ::testing::PrintToString(Seconds(WholeAt(expected)));
  }
}

struct PaceCase {
  Nanos wallAfterStart;  // when the frame boundary comes
  Nanos showAtBoundary;
  std::optional<Nanos> sleepsTo;  // after the start
  Nanos showAfter;
};

TEST(Pacer, SleepsWhenAheadAndPullsShowTimeUpWhenBehind) {
  const PaceCase cases[] = {
      {2ms, 14ms, 14ms, 14ms},              // ahead: wait for the wall clock
      {30ms, 14ms, std::nullopt, 30ms},     // behind: show time catches up
      {14500us, 14ms, std::nullopt, 14ms},  // within the tolerance: neither
      {13500us, 14ms, std::nullopt, 14ms},
  };
  for (const auto& c : cases) {
    FakeWall wall;
    host::Pacer pacer(wall, 1ms, 1ms);
    Nanos start = wall.now;
    pacer.Start(Nanos{0});
    wall.now = start + c.wallAfterStart;
    auto pulledUpTo = pacer.AtFrame(c.showAtBoundary);
    EXPECT_EQ(wall.sleptUntil, c.sleepsTo ? std::optional(start + *c.sleepsTo) : std::nullopt)
        << "boundary at " << c.showAtBoundary.count() << " ns, wall at " << c.wallAfterStart.count();
    EXPECT_EQ(pulledUpTo.value_or(c.showAtBoundary), c.showAfter);
  }
}

}  // namespace
