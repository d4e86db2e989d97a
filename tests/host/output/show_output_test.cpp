// The output unit: what its sinks are handed, and that a run from any moment,
// a seek back or forward, and the viewer's inputs replay the show exactly.
#include "host/output/show_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

#include "host/cli/key_names.h"
#include "host/files/output_file.h"

namespace {

using machine::FromSeconds;
using machine::Nanos;

host::Options OurShow() {
  host::Options options;
  options.dir = "data";
  return options;
}

// Everything a sink is handed, by show time: each picture whole as it stood,
// and each sound byte at its show time.
struct Recorder : host::ShowSink {
  std::map<int64_t, std::vector<uint32_t>> pictures;
  std::map<int64_t, uint8_t> sound;  // by the byte's show time in ns
  std::vector<Nanos> begins, frames;
  std::function<void(Nanos)> atFrame;

  void Begin(Nanos at) override { begins.push_back(at); }
  void Picture(const machine::Picture& picture, host::RowSpan, Nanos at) override {
    pictures[at.count()] = picture.pixels;
  }
  void Sound(const host::AudioStretch& stretch) override {
    double perByte = 1e9 / (stretch.format.frameRate * stretch.format.channels);
    for (size_t i = 0; i < stretch.bytes.size(); ++i)
      sound[stretch.startsAt.count() + std::llround(static_cast<double>(i) * perByte)] = stretch.bytes[i];
  }
  void Frame(Nanos at) override {
    frames.push_back(at);
    if (atFrame) atFrame(at);
  }

  // The picture on display at show time `at`.
  const std::vector<uint32_t>& PictureAt(Nanos at) const {
    return std::prev(pictures.upper_bound(at.count()))->second;
  }
};

const Recorder& WholeShow() {
  static const Recorder whole = [] {
    Recorder recorder;
    host::Options options = OurShow();
    host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
    output.AddSink(recorder);
    output.Run();
    return recorder;
  }();
  return whole;
}

// The whole show's frame boundary where a run from `from` lands: the one on show
// there, or the first from there.
Nanos LandingOf(Nanos from, host::Landing landing) {
  const std::vector<Nanos>& frames = WholeShow().frames;
  if (landing == host::Landing::kFrameFrom) return *std::lower_bound(frames.begin(), frames.end(), from);
  auto after = std::upper_bound(frames.begin(), frames.end(), from);
  return after == frames.begin() ? Nanos{0} : *std::prev(after);
}

// What `late` was handed from its landing on equals what the whole show handed then.
void ExpectTheSameFrom(const Recorder& late, Nanos landing, const std::string& what) {
  const Recorder& whole = WholeShow();
  ASSERT_FALSE(late.frames.empty()) << what;
  Nanos landed = late.begins.back();
  EXPECT_EQ(landed, landing) << what << ": landed at " << machine::ToSeconds(landed);
  size_t checked = 0;
  for (Nanos at : late.frames) {
    if (at < landed) continue;
    ASSERT_TRUE(late.PictureAt(at) == whole.PictureAt(at))
        << what << ": picture at " << machine::ToSeconds(at);
    ++checked;
  }
  EXPECT_GT(checked, 10u) << what;
  for (auto [at, byte] : late.sound) {
    if (at < landed.count()) continue;
    auto found = whole.sound.find(at);
    ASSERT_NE(found, whole.sound.end()) << what << ": no byte at " << at;
    ASSERT_EQ(byte, found->second) << what << ": byte at " << at;
  }
}

TEST(ShowOutput, HandsEverySinkTheWholeShowFromItsStart) {
  const Recorder& whole = WholeShow();
  EXPECT_EQ(whole.begins, std::vector<Nanos>{Nanos{0}});
  ASSERT_FALSE(whole.pictures.empty());
  EXPECT_EQ(whole.pictures.begin()->first, 0);
  EXPECT_EQ(whole.pictures.begin()->second.size(), 720u * 400);
  // The rumble's bytes are there, and silence before them.
  EXPECT_EQ(whole.sound.begin()->second, 0x80);
  EXPECT_TRUE(std::any_of(whole.sound.begin(), whole.sound.end(), [](auto& b) { return b.second != 0x80; }));
}

// A run from a moment in every scene (the logo, the titles, the rumble mid-block,
// the picture, the melt, the credits, the final wait) lands on the picture on
// show there; one from a scene on the scene's first frame.
TEST(ShowOutput, ARunFromAnyMomentIsTheWholeShowFromThere) {
  std::vector<host::ShowMoment> moments;
  for (double seconds : {0.005, 0.7, 2.0, 6.5, 8.3, 12.0, 17.0, 19.5, 21.3, 24.0, 26.5})
    moments.push_back({FromSeconds(seconds), {}});
  for (const char* scene : {"melt", "credits"}) moments.push_back({std::nullopt, scene});
  for (const host::ShowMoment& moment : moments) {
    Recorder late;
    host::Options options = OurShow();
    options.startAt = moment;
    host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
    output.AddSink(late);
    output.Run();
    Nanos from = output.Resolve(moment, "--start-at");
    auto landing = moment.at ? host::Landing::kPictureAt : host::Landing::kFrameFrom;
    ExpectTheSameFrom(late, LandingOf(from, landing),
                      "from " + (moment.at ? std::to_string(machine::ToSeconds(from)) + " s" : moment.scene));
  }
}

TEST(ShowOutput, ASeekBackOrForwardLandsOnTheShowAtThatMoment) {
  struct Seek {
    double when, to;
    host::Landing landing;
  };
  const Seek seeks[] = {{9.0, 3.0, host::Landing::kPictureAt},
                        {3.0, 18.0, host::Landing::kPictureAt},
                        {3.0, 18.0, host::Landing::kFrameFrom},
                        {15.0, 15.0, host::Landing::kFrameFrom}};
  for (Seek seek : seeks) {
    Recorder seeking;
    host::Options options = OurShow();
    host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
    bool sought = false;
    seeking.atFrame = [&](Nanos at) {
      if (at >= FromSeconds(seek.when) && !std::exchange(sought, true))
        output.SeekTo(FromSeconds(seek.to), seek.landing);
    };
    output.AddSink(seeking);
    output.Run();
    ASSERT_EQ(seeking.begins.size(), 2u);
    ExpectTheSameFrom(seeking, LandingOf(FromSeconds(seek.to), seek.landing),
                      "seek at " + std::to_string(seek.when) + " to " + std::to_string(seek.to));
  }
}

// The pixels of a picture that are not black.
std::vector<bool> Lit(const std::vector<uint32_t>& picture) {
  std::vector<bool> lit;
  for (uint32_t pixel : picture) lit.push_back((pixel & 0xFFFFFF) != 0);
  return lit;
}

// A cue is on the display's frames: it starts at the boundary whose picture is
// the first with its text, lit where the picture before was not (whatever
// colours its letters go through), and ends at one.
TEST(ShowOutput, EveryCaptionStandsFromTheFrameWhosePictureFirstHasIt) {
  const Recorder& whole = WholeShow();
  host::Options options = OurShow();
  host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
  const host::ShowMarks& marks = output.MarksMayReplay();
  ASSERT_EQ(marks.captions.size(), 112u);
  auto isBoundary = [&](Nanos at) {
    return std::binary_search(whole.frames.begin(), whole.frames.end(), at);
  };
  for (const host::CaptionCue& cue : marks.captions) {
    std::string what = cue.text + " from " + std::to_string(machine::ToSeconds(cue.from));
    ASSERT_TRUE(isBoundary(cue.from)) << what;
    EXPECT_TRUE(isBoundary(cue.to) || cue.to == marks.length) << what;
    EXPECT_FALSE(Lit(whole.PictureAt(cue.from)) == Lit(whole.PictureAt(cue.from - Nanos{1}))) << what;
  }
}

// Marks asked for in the middle of a run take the platform for a quiet run: the
// show goes on by a replay to the same frame boundary, as it was.
TEST(ShowOutput, MarksFoundLateReplayTheShowToWhereItWas) {
  Recorder late;
  host::Options options = OurShow();
  host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
  output.FindMarksLater();
  Nanos askedAt{0};
  late.atFrame = [&](Nanos at) {
    if (at >= FromSeconds(2.2) && !output.HasMarks()) {
      askedAt = at;
      output.MarksMayReplay();
    }
  };
  output.AddSink(late);
  output.Run();
  ASSERT_EQ(late.begins, (std::vector<Nanos>{Nanos{0}, askedAt}));
  ExpectTheSameFrom(late, askedAt, "marks found at 2.2 s");
}

// Esc given in the melt ends the show; a seek back before it forgets it, and a
// seek to after it replays it at the same frame boundary. A seek to the picture
// on show within the frame it was given at lands on that frame, and forgets it.
TEST(ShowOutput, TheViewersKeysReplayAtTheirShowTimesAndAreForgottenBeforeASeekBack) {
  struct Case {
    double seekTo;  // after the frame boundary the key was given at
    host::Landing landing;
    EndReason ends;
  };
  const Case cases[] = {{0.5, host::Landing::kPictureAt, EndReason::Escape},
                        {-12.0, host::Landing::kPictureAt, EndReason::Normal},
                        {0.001, host::Landing::kPictureAt, EndReason::Normal},
                        {0.001, host::Landing::kFrameFrom, EndReason::Escape}};
  for (Case c : cases) {
    Recorder viewer;
    host::Options options = OurShow();
    host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
    bool pressed = false, sought = false;
    viewer.atFrame = [&](Nanos at) {
      if (at >= FromSeconds(17.0) && !std::exchange(pressed, true))
        output.PushKey(*host::KeyStrokeForName("Esc"));
      // Before the melt has looked at the keyboard again, the show is sent elsewhere.
      if (pressed && !std::exchange(sought, true)) output.SeekTo(at + FromSeconds(c.seekTo), c.landing);
    };
    output.AddSink(viewer);
    ProgramEnded end = output.Run();
    EXPECT_EQ(end.reason, c.ends) << "seek to " << c.seekTo;
  }
}

// The quiet run that finds the marks is the run's own: a failure reported
// before it stands after it.
TEST(ShowOutput, AnOutputFailureReportedBeforeTheMarksAreFoundStands) {
  host::OutputFailures failures;
  host::Options options = OurShow();
  options.startAt = host::ShowMoment{FromSeconds(5), {}};
  host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
  host::ReportOutputFailure("--timeline", "show.jsonl", "No space left on device");
  output.Run();
  EXPECT_TRUE(output.HasMarks());
  EXPECT_TRUE(host::AnyOutputFailed());
}

TEST(ShowOutput, AMomentOutsideTheShowOrASceneItLacksIsRefused) {
  const std::pair<host::ShowMoment, std::string> cases[] = {
      {{FromSeconds(29), {}}, "past the end of the show"},
      {{std::nullopt, "intermission"}, "names no scene of this show: 'intermission'"},
  };
  for (const auto& [moment, message] : cases) {
    host::Options options = OurShow();
    host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
    try {
      output.Resolve(moment, "--start-at");
      ADD_FAILURE() << "accepted " << message;
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  }
  host::Options options = OurShow();
  host::ShowOutput output(options, host::HostKind::kHeadless, nullptr);
  EXPECT_EQ(output.Resolve({std::nullopt, "final-key"}, "--start-at"),
            output.MarksMayReplay().scenes.back().at);
}

}  // namespace
