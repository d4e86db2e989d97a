// Videos written by the real binary, read back through FFmpeg's decoders and
// held against the show's own screenshots, sound recording and timeline.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "decoded_video.h"
#include "tests/support/capture.h"
#include "tests/support/rgb_png.h"

namespace {

using testing_support::ReadWholeFile;

namespace fs = std::filesystem;
using video_testing::Decode;
using video_testing::DecodedVideo;

struct RunResult {
  int status;
  std::string err;
};

// A folder of its own for each test run, with a copy of the show's files in dos/.
class Workspace {
 public:
  explicit Workspace(const std::string& name, bool withData = true)
      : root_(fs::temp_directory_path() / ("vorl-video-" + std::to_string(::getpid()) + "-" + name)) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "dos");
    if (withData)
      for (const auto& file : fs::directory_iterator("data")) fs::copy(file.path(), root_ / "dos");
  }
  ~Workspace() { fs::remove_all(root_); }
  fs::path operator/(const std::string& name) const { return root_ / name; }

  RunResult Start(const std::string& args, const std::string& prefix = "") const {
    std::string command = prefix + std::string(VORL_BINARY) + " --headless --dir " +
                          (root_ / "dos").string() + " " + args + " >/dev/null 2>" + (root_ / "err").string();
    int status = std::system(("sh -c '" + command + "'").c_str());
    return {WEXITSTATUS(status), ReadWholeFile(root_ / "err")};
  }

 private:
  fs::path root_;
};

// The show's timeline: when each mode began, and when the show ended.
struct Timeline {
  std::vector<std::pair<double, double>> modeRefresh;  // from show time, the refresh rate
  double end = -1;
  std::vector<double> Times(const std::string& event) const {
    std::vector<double> found;
    for (const auto& line : lines)
      if (line.find("\"event\":\"" + event + "\"") != std::string::npos) found.push_back(TimeOf(line));
    return found;
  }
  static double TimeOf(const std::string& line) {
    std::smatch m;
    std::regex_search(line, m, std::regex("\"t\":([0-9.e-]+)"));
    return std::stod(m[1]);
  }
  std::vector<std::string> lines;
};

Timeline ReadTimeline(const fs::path& file) {
  Timeline timeline;
  timeline.modeRefresh.push_back({0, 70.086});
  std::istringstream in(ReadWholeFile(file));
  for (std::string line; std::getline(in, line);) {
    timeline.lines.push_back(line);
    if (line.find("\"event\":\"mode\"") != std::string::npos)
      timeline.modeRefresh.push_back(
          {Timeline::TimeOf(line), line.find("12h") != std::string::npos ? 59.940 : 70.086});
    if (line.find("\"event\":\"end\"") != std::string::npos) timeline.end = Timeline::TimeOf(line);
  }
  return timeline;
}

// Every display frame boundary of the show, in nanoseconds: each one period of
// the mode in force after the one before, as a monitor sees them.
std::vector<int64_t> FrameBoundaries(const Timeline& timeline) {
  auto refreshAt = [&](int64_t t) {
    double hz = 70.086;
    for (auto [from, rate] : timeline.modeRefresh)
      if (from * 1e9 <= static_cast<double>(t)) hz = rate;
    return hz;
  };
  auto period = [](double hz) { return std::llround(1e9 / hz); };
  std::vector<int64_t> boundaries;
  for (int64_t t = period(70.086); static_cast<double>(t) < timeline.end * 1e9; t += period(refreshAt(t)))
    boundaries.push_back(t);
  return boundaries;
}

int64_t NearestAtOrAfter(const std::vector<int64_t>& boundaries, double seconds) {
  return *std::lower_bound(boundaries.begin(), boundaries.end(), std::llround(seconds * 1e9));
}

// The container's tick nearest a show time, in seconds.
double ToMillisecond(int64_t nanos) { return static_cast<double>((nanos + 500'000) / 1'000'000) / 1e3; }

std::string SecondsText(int64_t nanos) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9f", static_cast<double>(nanos) / 1e9);
  return text;
}

using Picture = testing_support::RgbPicture;
using testing_support::ReadRgbPng;

// How far the video's pixels at the centre of each native pixel are from it:
// the largest difference of any channel, and the mean.
struct Difference {
  int largest = 0;
  double mean = 0;
};

Difference AtPixelCentres(const Picture& native, const std::vector<uint8_t>& video, int width, int height) {
  Difference difference;
  double total = 0;
  for (int y = 0; y < native.height; ++y)
    for (int x = 0; x < native.width; ++x) {
      int vx = static_cast<int>((x + 0.5) * width / native.width);
      int vy = static_cast<int>((y + 0.5) * height / native.height);
      for (int c = 0; c < 3; ++c) {
        int d = std::abs(native.rgb[(static_cast<size_t>(y) * native.width + x) * 3 + c] -
                         video[(static_cast<size_t>(vy) * width + vx) * 3 + c]);
        difference.largest = std::max(difference.largest, d);
        total += d;
      }
    }
  difference.mean = total / (3.0 * native.width * native.height);
  return difference;
}

struct Shot {
  const char* scene;
  double near;  // seconds; the frame boundary at or after it is used
};

// Show times to look at: the captions in the 256-colour mode, the picture, the
// melt in two places, the credits in the 16-colour mode.
constexpr Shot kShots[] = {
    {"captions", 3.5}, {"picture", 12.0}, {"melt", 17.0}, {"melt late", 19.5}, {"credits", 25.0}};

// The whole show at 640x480 in the archive form, with everything to check it against.
class ArchiveVideo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    space = new Workspace("archive");
    ASSERT_EQ(space->Start("--timeline " + (*space / "plan.jsonl").string()).status, 0);
    boundaries = FrameBoundaries(ReadTimeline(*space / "plan.jsonl"));
    std::string shots;
    for (const Shot& shot : kShots) {
      int64_t at = NearestAtOrAfter(boundaries, shot.near);
      shots += " --screenshot " + SecondsText(at) + "=" + (*space / (std::to_string(at) + ".png")).string();
    }
    run = space->Start("--video-size 640x480 --record-video " + (*space / "show.mkv").string() +
                       " --record-audio " + (*space / "show.wav").string() + " --timeline " +
                       (*space / "show.jsonl").string() + " --trace-ports " + (*space / "ports").string() +
                       shots);
    timeline = ReadTimeline(*space / "show.jsonl");
    std::vector<double> looks;
    for (const Shot& shot : kShots) looks.push_back(ToMillisecond(NearestAtOrAfter(boundaries, shot.near)));
    video = Decode(*space / "show.mkv", looks);
  }
  static void TearDownTestSuite() {
    delete space;
    space = nullptr;
  }

  static Workspace* space;
  static RunResult run;
  static std::vector<int64_t> boundaries;
  static Timeline timeline;
  static DecodedVideo video;
};

Workspace* ArchiveVideo::space = nullptr;
RunResult ArchiveVideo::run;
std::vector<int64_t> ArchiveVideo::boundaries;
Timeline ArchiveVideo::timeline;
DecodedVideo ArchiveVideo::video;

TEST_F(ArchiveVideo, IsLosslessRgbWithLosslessSoundAndOneSummaryLine) {
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(video.videoCodec, "ffv1");
  EXPECT_TRUE(video.pixelFormat == "bgr0" || video.pixelFormat == "rgb32") << video.pixelFormat;
  EXPECT_EQ(video.width, 640);
  EXPECT_EQ(video.height, 480);
  EXPECT_EQ(video.soundCodec, "flac");
  EXPECT_EQ(video.soundRate, 48000);
  EXPECT_EQ(video.soundChannels, 2);
  EXPECT_TRUE(
      std::regex_match(run.err, std::regex("vorl-intro: wrote '.*show.mkv': 28\\.\\d\\d s of show, \\d+ "
                                           "frames, [0-9.]+ times real time\n")))
      << run.err;
}

TEST_F(ArchiveVideo, EachSourcePixelCentreIsTheScreenshotsColourExactly) {
  for (const Shot& shot : kShots) {
    int64_t at = NearestAtOrAfter(boundaries, shot.near);
    Picture native = ReadRgbPng(*space / (std::to_string(at) + ".png"));
    ASSERT_GT(native.width, 0) << shot.scene;
    ASSERT_TRUE(video.shownAt.count(ToMillisecond(at))) << shot.scene;
    Difference difference =
        AtPixelCentres(native, video.shownAt.at(ToMillisecond(at)), video.width, video.height);
    EXPECT_EQ(difference.largest, 0) << shot.scene << " at " << SecondsText(at);
  }
}

TEST_F(ArchiveVideo, FramesStartAtFrameBoundariesAndStillScenesCostOneFrame) {
  ASSERT_FALSE(video.frameTimes.empty());
  EXPECT_EQ(video.frameTimes.front(), 0);
  // The container counts milliseconds: each frame at its boundary to the nearest one.
  std::set<int64_t> boundaryTicks;
  for (int64_t b : boundaries) boundaryTicks.insert((b + 500'000) / 1'000'000);
  for (size_t i = 1; i < video.frameTimes.size(); ++i) {
    auto tick = std::llround(video.frameTimes[i] * 1000);
    EXPECT_TRUE(boundaryTicks.count(tick)) << "frame " << i << " at " << video.frameTimes[i];
    ASSERT_GT(video.frameTimes[i], video.frameTimes[i - 1]);
  }
  // The logo stands still through its hold, and the melt changes every frame.
  auto framesIn = [&](double from, double to) {
    return std::count_if(video.frameTimes.begin(), video.frameTimes.end(),
                         [&](double t) { return t >= from && t < to; });
  };
  EXPECT_LE(framesIn(0.1, 1.5), 1);
  EXPECT_LT(video.frameTimes.size(), boundaries.size() / 2);
  EXPECT_GE(framesIn(17.0, 18.0), 70);
}

TEST_F(ArchiveVideo, LastsUntilTheShowEnds) {
  ASSERT_GT(timeline.end, 28);
  EXPECT_NEAR(video.duration, timeline.end, 0.001);
  EXPECT_NEAR(static_cast<double>(video.sound.size()) / 2 / 48000, timeline.end, 1.0 / 48000);
}

// When each of the card's blocks starts to sound: a sample period after the
// card is ready again from the last of the three bytes of its play command.
std::vector<double> BlockStarts(const fs::path& trace, double samplePeriod) {
  const double writeBusy = 8e-6;
  std::vector<double> starts;
  std::istringstream in(ReadWholeFile(trace));
  int commandBytes = -1;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    double t;
    std::string direction, port, value;
    fields >> t >> direction >> port >> value;
    if (direction != "out" || port != "022C") continue;
    if (commandBytes < 0 && value == "14") {
      commandBytes = 0;
    } else if (commandBytes >= 0 && ++commandBytes == 2) {
      starts.push_back(t + writeBusy + samplePeriod);
      commandBytes = -1;
    }
  }
  return starts;
}

std::vector<int> BlockLengths(const Timeline& timeline) {
  std::vector<int> lengths;
  for (const auto& line : timeline.lines) {
    std::smatch m;
    if (std::regex_search(line, m, std::regex("\"event\":\"block\",\"n\":\\d+,\"length\":(\\d+)")))
      lengths.push_back(std::stoi(m[1]));
  }
  return lengths;
}

TEST_F(ArchiveVideo, SoundIsTheCardsOutputAtItsShowTimes) {
  std::string wav = ReadWholeFile(*space / "show.wav");
  ASSERT_GT(wav.size(), 44u);
  std::vector<uint8_t> card(wav.begin() + 44, wav.end());
  const double cardRate = 1e6 / 91;  // the rumble's time constant
  auto starts = BlockStarts(*space / "ports", 1 / cardRate);
  auto lengths = BlockLengths(timeline);
  ASSERT_EQ(starts.size(), lengths.size());
  ASSERT_GE(starts.size(), 2u);
  const auto& sound = video.sound;
  auto left = [&](int64_t sample) { return static_cast<double>(sound[static_cast<size_t>(sample) * 2]); };
  size_t first = 0;
  for (size_t block = 0; block < starts.size(); first += static_cast<size_t>(lengths[block]), ++block) {
    // Each card sample from its moment for its period, as the card's converter holds it.
    auto expected = [&](int64_t sample) {
      double at = (static_cast<double>(sample) / 48000 - starts[block]) * cardRate;
      auto i = std::clamp<size_t>(static_cast<size_t>(std::max(at, 0.0)), 0,
                                  static_cast<size_t>(lengths[block]) - 1);
      return (card[first + i] - 128) * 256.0;
    };
    // The shift that fits the track best to where the card's samples fall.
    auto from = static_cast<int64_t>(starts[block] * 48000) + 48;
    auto count = static_cast<int64_t>((lengths[block] - 4) / cardRate * 48000) - 48;
    int best = 0;
    double bestError = HUGE_VAL, signal = 0;
    for (int shift = -24; shift <= 24; ++shift) {
      double error = 0;
      for (int64_t s = from; s < from + count; ++s) error += std::pow(left(s + shift) - expected(s), 2);
      if (error < bestError) bestError = error, best = shift;
    }
    for (int64_t s = from; s < from + count; ++s) signal += std::pow(expected(s), 2);
    EXPECT_LE(std::abs(best), 1) << "block " << block + 1;
    EXPECT_LT(bestError, signal * 0.01) << "block " << block + 1;
  }
  auto start = static_cast<int64_t>(starts.front() * 48000);
  for (int64_t s = 0; s < start - 48; ++s) ASSERT_EQ(sound[static_cast<size_t>(s) * 2], 0) << s;
  // After the last sample its level holds to the end, in both channels.
  auto after = static_cast<size_t>((starts.back() + (lengths.back() + 2) / cardRate) * 48000) * 2;
  for (size_t s = after; s < sound.size(); ++s) ASSERT_EQ(sound[s], sound[after]) << s;
}

TEST_F(ArchiveVideo, TwoRunsGiveTheSameBytes) {
  Workspace again("archive-again");
  ASSERT_EQ(again.Start("--video-size 640x480 --record-video " + (again / "show.mkv").string()).status, 0);
  std::string first = ReadWholeFile(*space / "show.mkv"), second = ReadWholeFile(again / "show.mkv");
  EXPECT_GT(first.size(), 100'000u);
  EXPECT_TRUE(first == second);
}

// With no show files the program stops at the sound with its message: a short
// show of the text mode and the captions, at the default size.
TEST(ShortVideo, EndsWithTheShowsMessageAndIsExactInTheTextModeToo) {
  Workspace space("short", false);
  ASSERT_EQ(space.Start("--timeline " + (space / "plan.jsonl").string()).status, 1);
  auto boundaries = FrameBoundaries(ReadTimeline(space / "plan.jsonl"));
  int64_t logo = NearestAtOrAfter(boundaries, 0.5), captions = NearestAtOrAfter(boundaries, 2.5);
  RunResult run = space.Start("--record-video " + (space / "short.mkv").string() + " --timeline " +
                              (space / "t.jsonl").string() + " --screenshot " + SecondsText(logo) + "=" +
                              (space / "logo.png").string() + " --screenshot " + SecondsText(captions) + "=" +
                              (space / "captions.png").string());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("vorl-intro: Bad Wave File Format"), std::string::npos) << run.err;
  Timeline timeline = ReadTimeline(space / "t.jsonl");
  DecodedVideo video = Decode(space / "short.mkv", {ToMillisecond(logo), ToMillisecond(captions)});
  EXPECT_EQ(video.width, 1440);
  EXPECT_EQ(video.height, 1080);
  EXPECT_NEAR(video.duration, timeline.end, 0.001);
  for (auto [at, png] : {std::pair{logo, "logo.png"}, std::pair{captions, "captions.png"}}) {
    ASSERT_TRUE(video.shownAt.count(ToMillisecond(at))) << png;
    EXPECT_EQ(
        AtPixelCentres(ReadRgbPng(space / png), video.shownAt.at(ToMillisecond(at)), 1440, 1080).largest, 0)
        << png;
  }
}

struct SharingCase {
  const char* fps;
  double frameRate;  // 0: the display's own frame times
};

class SharingVideo : public ::testing::TestWithParam<SharingCase> {};

TEST_P(SharingVideo, IsH264AndAacAtTheAskedRateShowingTheSameFrames) {
  Workspace space(std::string("sharing-") + GetParam().fps);
  std::string fps = GetParam().fps[0] ? std::string(" --video-fps ") + GetParam().fps : "";
  RunResult run = space.Start("--video-size 640x480 --record-video " + (space / "show.mp4").string() + fps +
                              " --timeline " + (space / "t.jsonl").string() +
                              " --screenshot 25=" + (space / "credits.png").string());
  ASSERT_EQ(run.status, 0) << run.err;
  Timeline timeline = ReadTimeline(space / "t.jsonl");
  DecodedVideo video = Decode(space / "show.mp4", {25.0});
  EXPECT_EQ(video.videoCodec, "h264");
  EXPECT_EQ(video.pixelFormat, "yuv420p");
  EXPECT_EQ(video.soundCodec, "aac");
  EXPECT_EQ(video.soundRate, 48000);
  EXPECT_NEAR(video.duration, timeline.end, 0.05);
  if (double rate = GetParam().frameRate) {
    ASSERT_EQ(video.frameTimes.size(), static_cast<size_t>(std::ceil(timeline.end * rate)));
    for (size_t i = 0; i < video.frameTimes.size(); ++i)
      ASSERT_NEAR(video.frameTimes[i], static_cast<double>(i) / rate, 1e-6) << i;
  } else {
    auto boundaries = FrameBoundaries(timeline);
    for (size_t i = 1; i < video.frameTimes.size(); ++i) {
      int64_t t = std::llround(video.frameTimes[i] * 1e9);
      EXPECT_LE(std::abs(NearestAtOrAfter(boundaries, static_cast<double>(t - 1000) / 1e9) - t), 1000) << i;
    }
  }
  // The still credits, through the lossy code: close at each pixel's centre.
  ASSERT_TRUE(video.shownAt.count(25.0));
  Difference difference = AtPixelCentres(ReadRgbPng(space / "credits.png"), video.shownAt.at(25.0), 640, 480);
  EXPECT_LT(difference.mean, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Rates, SharingVideo,
                         ::testing::Values(SharingCase{"", 60}, SharingCase{"24", 24},
                                           SharingCase{"native", 0}),
                         [](const auto& test) {
                           return test.param.fps[0] ? std::string("fps") + test.param.fps
                                                    : std::string("default");
                         });

struct BadVideoCase {
  const char* args;
  const char* complaint;
};

class BadVideoArguments : public ::testing::TestWithParam<BadVideoCase> {};

TEST_P(BadVideoArguments, StopBeforeTheShowWithOneLine) {
  Workspace space("bad", false);
  RunResult run = space.Start(std::string(GetParam().args) + " --timeline " + (space / "t.jsonl").string());
  EXPECT_EQ(run.status, 64);
  EXPECT_NE(run.err.find(GetParam().complaint), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_FALSE(fs::exists(space / "t.jsonl"));
  EXPECT_TRUE(fs::is_empty(space / "dos"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadVideoArguments,
    ::testing::Values(BadVideoCase{"--record-video show.avi",
                                   "--record-video wants a file ending in .mkv or .mp4"},
                      BadVideoCase{"--record-video show", "--record-video wants"},
                      BadVideoCase{"--record-video /nonexistent/show.mkv", "--record-video cannot write"},
                      BadVideoCase{"--record-video v.mkv --video-size 800x500", "--video-size wants"},
                      BadVideoCase{"--record-video v.mkv --video-size 316x237", "--video-size wants"},
                      BadVideoCase{"--record-video v.mkv --video-size 7688x5766", "--video-size wants"},
                      BadVideoCase{"--record-video v.mkv --video-size 640x", "--video-size wants"},
                      BadVideoCase{"--record-video v.mp4 --video-fps 0", "--video-fps wants"},
                      BadVideoCase{"--record-video v.mp4 --video-fps 241", "--video-fps wants"},
                      BadVideoCase{"--record-video v.mp4 --video-fps 30.5", "--video-fps wants"},
                      BadVideoCase{"--record-video v.mkv --video-fps 30", "--video-fps is for .mp4 videos"},
                      BadVideoCase{"--video-size 640x480", "--video-size needs --record-video"},
                      BadVideoCase{"--video-fps native", "--video-fps needs --record-video"}));

TEST(VideoWriteFailure, EndsWithStatus74AndLeavesNoPartFile) {
  Workspace space("full-disk");
  // A file size limit stands in for a disk that fills up.
  RunResult run =
      space.Start("--record-video " + (space / "show.mkv").string(), "trap \"\" XFSZ; ulimit -f 2000; ");
  EXPECT_EQ(run.status, 74) << run.err;
  EXPECT_NE(run.err.find("show.mkv"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_FALSE(fs::exists(space / "show.mkv"));
}

}  // namespace
