// Every run of the show starts as a fresh load: a seek thrown from any frame
// boundary, in the middle of whatever the program was doing there, lands on the
// show as a whole run has it, whatever the run left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/output/show_output.h"
#include "platform/timeline.h"

namespace {

using machine::FromSeconds;
using machine::Nanos;

host::Options OurShow() {
  host::Options options;
  options.dir = "data";
  return options;
}

using TimelineLine = std::pair<int64_t, std::string>;

// What the sinks and the timeline were handed: each picture by a digest of its
// pixels and each sound byte by its show time, the timeline's lines with their
// show times as they came (a wait's line comes at its end, stamped with its start).
struct Handed {
  std::map<int64_t, uint64_t> pictures;
  std::map<int64_t, uint8_t> sound;
  std::vector<TimelineLine> timeline;

  uint64_t PictureAt(Nanos at) const { return std::prev(pictures.upper_bound(at.count()))->second; }
};

uint64_t Digest(const std::vector<uint32_t>& pixels) {
  uint64_t hash = 14695981039346656037ull;
  for (uint32_t pixel : pixels) hash = (hash ^ pixel) * 1099511628211ull;
  return hash;
}

struct Recorder : host::ShowSink {
  Handed handed;
  std::vector<Nanos> frames;
  Nanos begun{0};
  std::function<void(Nanos)> atFrame;
  timeline::Listening listening;

  explicit Recorder(timeline::Listeners& run)
      : listening(run, [this](const timeline::Entry& entry) {
          handed.timeline.emplace_back(entry.at.count(), timeline::JsonLine(entry));
        }) {}

  void Begin(Nanos at) override { begun = at; }
  void Picture(const machine::Picture& picture, host::RowSpan, Nanos at) override {
    handed.pictures[at.count()] = Digest(picture.pixels);
  }
  void Sound(const host::AudioStretch& stretch) override {
    double perByte = 1e9 / (stretch.format.frameRate * stretch.format.channels);
    for (size_t i = 0; i < stretch.bytes.size(); ++i)
      handed.sound[stretch.startsAt.count() + std::llround(static_cast<double>(i) * perByte)] =
          stretch.bytes[i];
  }
  void Frame(Nanos at) override {
    frames.push_back(at);
    if (atFrame) atFrame(at);
  }
};

struct Whole {
  Handed handed;
  std::vector<Nanos> frames;
  host::ShowMarks marks;

  Nanos Scene(std::string_view name) const {
    auto found =
        std::find_if(marks.scenes.begin(), marks.scenes.end(), [name](auto& s) { return s.name == name; });
    return found->at;
  }
  // The frame boundaries in [from, to), every `step`-th of them.
  std::vector<Nanos> Boundaries(Nanos from, Nanos to, size_t step = 1) const {
    std::vector<Nanos> picked;
    for (size_t i = 0; i < frames.size(); i += step)
      if (frames[i] >= from && frames[i] < to) picked.push_back(frames[i]);
    return picked;
  }
};

const Whole& WholeShow() {
  static const Whole whole = [] {
    host::Options options = OurShow();
    host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
    Recorder recorder(output.Timeline());
    output.AddSink(recorder);
    output.Run();
    return Whole{recorder.handed, recorder.frames, output.MarksMayReplay()};
  }();
  return whole;
}

// How long after each landing what was handed is compared.
constexpr Nanos kCompared = FromSeconds(1.0);

template <typename Map>
Map Window(const Map& map, Nanos from) {
  return Map(map.lower_bound(from.count()), map.lower_bound((from + kCompared).count()));
}

// The lines stamped from `from` on, as they came.
std::vector<TimelineLine> LinesFrom(const std::vector<TimelineLine>& lines, Nanos from) {
  std::vector<TimelineLine> kept;
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(kept),
               [from](auto& l) { return l.first >= from.count(); });
  return kept;
}

// A second of the show from `from` as the whole show has it.
void ExpectTheWholeShowFrom(Nanos from, const Handed& handed, const std::string& what) {
  const Whole& whole = WholeShow();
  for (auto [when, picture] : Window(handed.pictures, from))
    ASSERT_EQ(picture, whole.handed.PictureAt(Nanos{when})) << what << ": picture at " << when << " ns";
  ASSERT_EQ(Window(handed.sound, from), Window(whole.handed.sound, from)) << what << ": sound";
  auto lines = LinesFrom(handed.timeline, from), wholeLines = LinesFrom(whole.handed.timeline, from);
  wholeLines.resize(std::min(wholeLines.size(), lines.size()));
  ASSERT_EQ(lines, wholeLines) << what << ": the timeline";
}

// Seeks from each boundary in `sources` in turn to each target, all in one run
// of the unit: a seek to the source, one from there to the target, and a second
// of the show after landing, compared with the whole show's pictures, sound
// bytes and timeline. The targets: the end of the picture's decode (a drift
// there shows before the picture's hold waits for the clock to tick), the melt
// and the credits.
void ExpectEverySeekLandsOnTheWholeShow(const std::vector<Nanos>& sources) {
  const Whole& whole = WholeShow();
  const Nanos targets[] = {whole.Scene("picture") + FromSeconds(0.06), whole.Scene("melt") + FromSeconds(2.5),
                           whole.Scene("credits") + FromSeconds(0.3)};
  constexpr size_t kTargets = std::size(targets);
  ASSERT_FALSE(sources.empty());
  host::Options options = OurShow();
  host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
  Recorder recorder(output.Timeline());
  size_t next = 0;
  enum class Step { kToSource, kAtSource, kLanded } step = Step::kToSource;
  Nanos target{0}, before{0};
  auto seek = [&](Nanos to, Step then) {
    recorder.handed = {};
    before = Nanos{0};
    step = then;
    output.SeekTo(to, host::Landing::kPictureAt);
  };
  recorder.atFrame = [&](Nanos at) {
    if (step == Step::kToSource) seek(sources[next / kTargets], Step::kAtSource);
    if (step == Step::kAtSource) {
      EXPECT_EQ(at, sources[next / kTargets]);
      target = targets[next % kTargets];
      seek(target, Step::kLanded);
    }
    // The sound is handed up to the boundary before.
    if (std::exchange(before, at) < recorder.begun + kCompared) return;
    std::string what = "seek from " + std::to_string(machine::ToSeconds(sources[next / kTargets])) +
                       " s to " + std::to_string(machine::ToSeconds(target)) + " s";
    ExpectTheWholeShowFrom(recorder.begun, recorder.handed, what);
    if (testing::Test::HasFailure()) EndProgram(EndReason::Stopped);
    if (++next == sources.size() * kTargets) EndProgram(EndReason::Stopped);
    seek(sources[next / kTargets], Step::kAtSource);
  };
  output.AddSink(recorder);
  output.Run();
  EXPECT_EQ(next, sources.size() * kTargets) << "the run ended before every seek";
}

TEST(FreshRun, ASeekFromEveryBoundaryOfThePicturesDecode) {
  Nanos picture = WholeShow().Scene("picture");
  ExpectEverySeekLandsOnTheWholeShow(WholeShow().Boundaries(picture, picture + FromSeconds(0.1)));
}

TEST(FreshRun, ASeekFromEveryBoundaryOfTheMeltsFirstSecond) {
  Nanos melt = WholeShow().Scene("melt");
  ExpectEverySeekLandsOnTheWholeShow(WholeShow().Boundaries(melt, melt + FromSeconds(1)));
}

// Every tenth boundary of the whole show, in quarters that run side by side.
class FreshRunQuarter : public testing::TestWithParam<int> {};

TEST_P(FreshRunQuarter, ASeekFromEveryTenthBoundaryOfTheShow) {
  Nanos length = WholeShow().marks.length, from = length * GetParam() / 4, to = length * (GetParam() + 1) / 4;
  ExpectEverySeekLandsOnTheWholeShow(WholeShow().Boundaries(from, to, 10));
}

INSTANTIATE_TEST_SUITE_P(Quarters, FreshRunQuarter, testing::Range(0, 4));

}  // namespace
