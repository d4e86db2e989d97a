// Videos written by the real binary, read back through FFmpeg's decoders and
// held against the show's own screenshots, sound recording and timeline.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

#include "decoded_video.h"
#include "tests/host/output/period_tones.h"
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

// Moments inside a still stretch of each scene, where a frame a little later
// shows what stands at the moment itself.
constexpr double kHeldMoments[] = {0.7, 1.2, 2.5, 5.8, 7.0, 9.0, 12.0, 15.0, 26.5, 27.0};

constexpr int64_t kArchivePeriod = 14'268'185;  // ns: the display frame at 70.086 Hz

int64_t FirstFrameFrom(int64_t nanos) {
  return (nanos + kArchivePeriod - 1) / kArchivePeriod * kArchivePeriod;
}

std::string ShotName(double seconds) {
  return "held-" + std::to_string(std::llround(seconds * 1000)) + ".png";
}

// Runs one of Debian's FFmpeg tools; what it writes to its standard output.
std::string Tool(const std::string& command) { return testing_support::Capture(command + " 2>/dev/null"); }

// The cues of an SRT text: start and end in milliseconds, and the text.
struct Cue {
  int64_t from, to;
  std::string text;
};

std::vector<Cue> ReadSrt(const std::string& srt) {
  std::vector<Cue> cues;
  std::regex times(R"((\d+):(\d+):(\d+),(\d+) --> (\d+):(\d+):(\d+),(\d+))");
  std::istringstream in(srt);
  auto ms = [](const std::smatch& m, int i) {
    return ((std::stoll(m[i]) * 60 + std::stoll(m[i + 1])) * 60 + std::stoll(m[i + 2])) * 1000 +
           std::stoll(m[i + 3]);
  };
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, times)) continue;
    Cue cue{ms(m, 1), ms(m, 5), {}};
    // ffmpeg breaks a cue's lines with CR LF.
    while (std::getline(in, line) && !line.empty() && line != "\r")
      cue.text += (cue.text.empty() ? "" : "\n") + line.substr(0, line.find('\r'));
    cues.push_back(cue);
  }
  return cues;
}

struct Chapter {
  double start, end;
  std::string title;
};

// The container's title and date, as ffprobe reads them.
void ExpectDescribed(const fs::path& video) {
  std::string tags = Tool("ffprobe -v error -show_entries format_tags=title,creation_time -of compact=p=0 '" +
                          video.string() + "'");
  EXPECT_NE(tags.find("tag:title=VORL intro"), std::string::npos) << tags;
  EXPECT_NE(tags.find("tag:creation_time=2026-12-23T00:00:00.000000Z"), std::string::npos) << tags;
}

std::vector<Chapter> ReadChapters(const fs::path& video) {
  std::vector<Chapter> chapters;
  std::istringstream in(Tool("ffprobe -v error -show_chapters -of csv=p=0 '" + video.string() + "'"));
  for (std::string line; std::getline(in, line);) {
    // id, time base, start, start time, end, end time, title
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    if (fields.size() >= 7) chapters.push_back({std::stod(fields[3]), std::stod(fields[5]), fields[6]});
  }
  return chapters;
}

// The encoder's settings as the stream holds them.
std::string EncoderThreads(const std::string& bytes) {
  auto at = bytes.find(" threads=");
  return at == std::string::npos ? "" : bytes.substr(at + 1, bytes.find(' ', at + 1) - at - 1);
}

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
    for (double moment : kHeldMoments)
      shots += " --screenshot " + std::to_string(moment) + "=" + (*space / ShotName(moment)).string();
    // The screenshots as the video scales the display.
    run = space->Start("--video-size 640x480 --screenshot-size 640x480 --record-video " +
                       (*space / "show.mkv").string() + " --record-audio " + (*space / "show.wav").string() +
                       " --timeline " + (*space / "show.jsonl").string() + " --trace-ports " +
                       (*space / "ports").string() + " --captions " + (*space / "show.srt").string() + shots);
    timeline = ReadTimeline(*space / "show.jsonl");
    std::vector<double> looks;
    for (const Shot& shot : kShots)
      looks.push_back(ToMillisecond(FirstFrameFrom(NearestAtOrAfter(boundaries, shot.near))));
    video = Decode(*space / "show.mkv", looks);
  }
  static void TearDownTestSuite() {
    delete space;
    space = nullptr;
  }
  static std::string File(const std::string& name) { return "'" + (*space / name).string() + "'"; }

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

TEST_F(ArchiveVideo, IsLosslessRgbWithTheCardsOwnSoundAndOneSummaryLine) {
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(video.videoCodec, "h264");
  EXPECT_EQ(video.pixelFormat, "gbrp");
  EXPECT_EQ(video.width, 640);
  EXPECT_EQ(video.height, 480);
  EXPECT_EQ(video.soundCodec, "flac");
  EXPECT_EQ(video.soundRate, 10989);  // the rumble's 1,000,000 / 91 Hz, to the whole hertz
  EXPECT_EQ(video.soundChannels, 1);
  EXPECT_TRUE(
      std::regex_match(run.err, std::regex("vorl-intro: wrote '.*show.mkv': 28\\.\\d\\d s of show, \\d+ "
                                           "frames, [0-9.]+ times real time\n")))
      << run.err;
}

// The first frame from a display frame boundary shows the picture taken there:
// the boundary itself in the modes of the archive's rate, and in the other, its
// next moment, which comes before the mode's next boundary.
TEST_F(ArchiveVideo, EachFrameIsTheScreenshotOfItsDisplayFrameExactly) {
  for (const Shot& shot : kShots) {
    int64_t at = NearestAtOrAfter(boundaries, shot.near);
    Picture shown = ReadRgbPng(*space / (std::to_string(at) + ".png"));
    ASSERT_EQ(shown.width, 640) << shot.scene;
    double look = ToMillisecond(FirstFrameFrom(at));
    ASSERT_TRUE(video.shownAt.count(look)) << shot.scene;
    EXPECT_EQ(AtPixelCentres(shown, video.shownAt.at(look), 640, 480).largest, 0)
        << shot.scene << " at " << SecondsText(at);
  }
}

// ffprobe's view: the display's rate, a frame at each of its moments to the
// container's millisecond, and as many as the show lasts.
TEST_F(ArchiveVideo, HasAFrameForEveryDisplayFrameAtTheDisplaysRate) {
  std::string stream = Tool(
      "ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate,avg_frame_rate "
      "-of csv=p=0 " +
      File("show.mkv"));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(stream, m, std::regex(R"((\d+)/(\d+),(\d+)/(\d+))"))) << stream;
  EXPECT_NEAR(std::stod(m[1]) / std::stod(m[2]), 70.086, 0.0005) << stream;
  EXPECT_NEAR(std::stod(m[3]) / std::stod(m[4]), 70.086, 0.0005) << stream;
  auto frames = static_cast<size_t>((std::llround(timeline.end * 1e9) + kArchivePeriod - 1) / kArchivePeriod);
  ASSERT_EQ(video.frameTimes.size(), frames);
  for (size_t k = 0; k < frames; ++k)
    ASSERT_EQ(std::llround(video.frameTimes[k] * 1000),
              (static_cast<int64_t>(k) * kArchivePeriod + 500'000) / 1'000'000)
        << k;
  // The last frame, held for its period, reaches the end of the show and no further.
  double last = video.frameTimes.back() + kArchivePeriod / 1e9;
  EXPECT_GE(last, timeline.end - 0.001);
  EXPECT_LT(last, timeline.end + kArchivePeriod / 1e9 + 0.001);
  EXPECT_NEAR(video.duration, timeline.end, kArchivePeriod / 1e9);
}

// ffmpeg's own accurate seek drops every frame stamped before the moment: the
// frame it keeps is the next display frame, which a held moment shares.
TEST_F(ArchiveVideo, SeekingToAHeldMomentGivesItsScreenshot) {
  for (double moment : kHeldMoments) {
    Picture shown = ReadRgbPng(*space / ShotName(moment));
    ASSERT_EQ(shown.width, 640) << moment;
    std::string rgb = Tool("ffmpeg -v error -ss " + std::to_string(moment) + " -i " + File("show.mkv") +
                           " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    ASSERT_EQ(rgb.size(), 640u * 480 * 3) << moment;
    std::vector<uint8_t> frame(rgb.begin(), rgb.end());
    EXPECT_EQ(AtPixelCentres(shown, frame, 640, 480).largest, 0) << "at " << moment << " s";
  }
}

// A plain conversion with ffmpeg's defaults keeps the display's rate and
// reaches the credits, held at the end.
TEST_F(ArchiveVideo, APlainConversionKeepsTheRateAndEndsWithTheCredits) {
  ASSERT_EQ(
      std::system(("cd '" + (*space / "").string() + "' && ffmpeg -v error -i show.mkv plain.mp4").c_str()),
      0);
  std::string counted = Tool(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=nb_read_frames -of csv=p=0 " +
      File("plain.mp4"));
  ASSERT_FALSE(counted.empty());
  EXPECT_LE(std::stod(counted), 70.1 * timeline.end);
  EXPECT_GE(std::stod(counted), 70.0 * timeline.end);
  std::string times = Tool("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 " +
                           File("plain.mp4"));
  double lastAt = std::stod(times.substr(times.rfind('\n', times.size() - 2) + 1));
  EXPECT_GE(lastAt, timeline.end - 2 / 70.086);
  std::string rgb = Tool("ffmpeg -v error -sseof -0.1 -i " + File("plain.mp4") +
                         " -update 1 -f image2pipe -c:v rawvideo -pix_fmt rgb24 -");
  ASSERT_GE(rgb.size(), 640u * 480 * 3);
  std::vector<uint8_t> lastFrame(rgb.end() - 640 * 480 * 3, rgb.end());
  EXPECT_LT(AtPixelCentres(ReadRgbPng(*space / ShotName(27.0)), lastFrame, 640, 480).mean, 3.0);
}

TEST_F(ArchiveVideo, OpensAndSeeksInMpvWithoutAWord) {
  if (std::system("command -v mpv >/dev/null") != 0) GTEST_SKIP() << "no mpv here";
  for (const char* start : {"12", "25.5"}) {
    std::string said = testing_support::Capture(
        "mpv --no-config --untimed --vo=null --ao=null --msg-level=all=warn "
        "--start=" +
        std::string(start) + " --length=1 " + File("show.mkv") + " 2>&1; echo status $?");
    EXPECT_EQ(said, "status 0\n") << "from " << start << " s";
  }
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

// Decoded by ffmpeg at its own rate, the track is --record-audio's bytes, each
// block whole where it sounded, and between them only the level held: the
// middle one before the first block, the last one after each.
TEST_F(ArchiveVideo, SoundTrackIsTheRecordedSamplesEachBlockWhereItSounded) {
  std::string wav = ReadWholeFile(*space / "show.wav");
  ASSERT_GT(wav.size(), 44u);
  std::string card = wav.substr(44);
  std::string track = Tool("ffmpeg -v error -i " + File("show.mkv") + " -map 0:a -f u8 -c:a pcm_u8 -");
  const double cardRate = 1e6 / 91;
  EXPECT_NEAR(static_cast<double>(track.size()), timeline.end * cardRate, 1.0);
  auto starts = BlockStarts(*space / "ports", 1 / cardRate);
  auto lengths = BlockLengths(timeline);
  ASSERT_EQ(starts.size(), lengths.size());
  ASSERT_GE(starts.size(), 2u);
  size_t first = 0, heldFrom = 0;
  char held = static_cast<char>(0x80);
  for (size_t block = 0; block < starts.size(); first += static_cast<size_t>(lengths[block]), ++block) {
    std::string samples = card.substr(first, static_cast<size_t>(lengths[block]));
    auto near = static_cast<size_t>(std::llround(starts[block] * cardRate));
    size_t at = track.find(samples, near - 3);
    ASSERT_LE(at, near + 3) << "block " << block + 1 << " near sample " << near;
    EXPECT_GE(track.find_first_not_of(held, heldFrom), at) << "before block " << block + 1;
    heldFrom = at + samples.size();
    held = samples.back();
  }
  EXPECT_EQ(first, card.size());
  EXPECT_EQ(track.find_first_not_of(held, heldFrom), std::string::npos) << "after the last block";
}

// The scenes by name, one after another from the start to the end, and the
// captions as the --captions file of the same run gives them.
TEST_F(ArchiveVideo, ChaptersAreTheScenesAndSubtitlesTheTypedLines) {
  ExpectDescribed(*space / "show.mkv");
  auto chapters = ReadChapters(*space / "show.mkv");
  std::vector<std::string> titles;
  for (const Chapter& chapter : chapters) titles.push_back(chapter.title);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"logo", "titles", "sound", "picture", "melt", "credits", "final key"}));
  ASSERT_FALSE(chapters.empty());
  EXPECT_EQ(chapters.front().start, 0);
  for (size_t i = 1; i < chapters.size(); ++i) EXPECT_EQ(chapters[i].start, chapters[i - 1].end) << titles[i];
  EXPECT_NEAR(chapters.back().end, timeline.end, 0.001);
  // Each scene is on at its shots.
  auto sceneAt = [&](double t) {
    for (const Chapter& chapter : chapters)
      if (t >= chapter.start && t < chapter.end) return chapter.title;
    return std::string();
  };
  EXPECT_EQ(sceneAt(0.7), "logo");
  EXPECT_EQ(sceneAt(12.0), "picture");
  EXPECT_EQ(sceneAt(17.0), "melt");
  EXPECT_EQ(sceneAt(25.0), "credits");

  auto expected = ReadSrt(ReadWholeFile(*space / "show.srt"));
  auto subtitles = ReadSrt(Tool("ffmpeg -v error -i " + File("show.mkv") + " -map 0:s -f srt -"));
  ASSERT_GT(expected.size(), 20u);
  ASSERT_EQ(subtitles.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(subtitles[i].text, expected[i].text) << i;
    EXPECT_LE(std::abs(subtitles[i].from - expected[i].from), 1) << i;
    EXPECT_LE(std::abs(subtitles[i].to - expected[i].to), 1) << i;
  }
}

// On any machine: the second run sees one core, and the encoder's settings
// in the stream name the same threads.
TEST_F(ArchiveVideo, TwoRunsGiveTheSameBytes) {
  Workspace again("archive-again");
  ASSERT_EQ(
      again.Start("--video-size 640x480 --record-video " + (again / "show.mkv").string(), "taskset -c 0 ")
          .status,
      0);
  std::string first = ReadWholeFile(*space / "show.mkv"), second = ReadWholeFile(again / "show.mkv");
  EXPECT_GT(first.size(), 100'000u);
  EXPECT_EQ(EncoderThreads(first), "threads=8");
  EXPECT_TRUE(first == second);
}

// From a scene on, the video's chapters and captions start with it, and the
// captions file beside it is on the same time.
TEST(PartVideo, FromASceneHasItsMarksOnItsOwnTime) {
  Workspace space("part");
  ASSERT_EQ(space
                .Start("--start-at melt --video-size 320x240 --record-video " +
                       (space / "part.mkv").string() + " --captions " + (space / "part.srt").string())
                .status,
            0);
  auto chapters = ReadChapters(space / "part.mkv");
  std::vector<std::string> titles;
  for (const Chapter& chapter : chapters) titles.push_back(chapter.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"melt", "credits", "final key"}));
  ASSERT_FALSE(chapters.empty());
  EXPECT_EQ(chapters.front().start, 0);
  DecodedVideo video = Decode(space / "part.mkv", {});
  EXPECT_NEAR(chapters.back().end, video.duration, kArchivePeriod / 1e9);
  auto cues = ReadSrt(Tool("ffmpeg -v error -i '" + (space / "part.mkv").string() + "' -map 0:s -f srt -"));
  ASSERT_FALSE(cues.empty());
  EXPECT_EQ(cues.front().text, "t");  // the first credit line's first letter
  EXPECT_GT(cues.front().from, std::llround(chapters[1].start * 1000) - 1);
  auto sidecar = ReadSrt(ReadWholeFile(space / "part.srt"));
  ASSERT_EQ(sidecar.size(), cues.size());
  for (size_t i = 0; i < cues.size(); ++i) {
    EXPECT_EQ(sidecar[i].text, cues[i].text) << i;
    EXPECT_LE(std::abs(sidecar[i].from - cues[i].from), 1) << i;
  }
}

// From a moment, the video begins at the boundary of the picture on show then,
// a frame's part before it: its chapters, captions and show start count from
// that boundary, as the whole show's headless marks say.
TEST(PartVideo, FromAMomentHasItsMarksFromItsFirstFrame) {
  Workspace space("part-moment");
  ASSERT_EQ(space
                .Start("--video-size 320x240 --record-video " + (space / "whole.mkv").string() +
                       " --captions " + (space / "whole.srt").string())
                .status,
            0);
  // 13.7 ms after a boundary of the titles' 256-colour mode.
  constexpr int64_t kAt = 3'010'000'000, kLanding = kAt / kArchivePeriod * kArchivePeriod;
  fs::path part = space / "part.mkv";
  ASSERT_EQ(
      space.Start("--start-at 3.01 --stop-at 10 --video-size 320x240 --record-video " + part.string()).status,
      0);
  std::string start =
      Tool("ffprobe -v error -show_entries format_tags=VORL_SHOW_START -of default=nw=1:nk=1 '" +
           part.string() + "'");
  EXPECT_NEAR(std::stod(start), kLanding / 1e9, 1e-6);
  auto whole = ReadChapters(space / "whole.mkv"), chapters = ReadChapters(part);
  ASSERT_GE(chapters.size(), 2u);
  EXPECT_EQ(chapters.front().start, 0);
  for (size_t i = 1; i < chapters.size(); ++i) {
    auto same = std::find_if(whole.begin(), whole.end(),
                             [&](const Chapter& c) { return c.title == chapters[i].title; });
    ASSERT_NE(same, whole.end()) << chapters[i].title;
    EXPECT_NEAR(chapters[i].start + kLanding / 1e9, same->start, 1e-6) << chapters[i].title;
  }
  auto cues = ReadSrt(Tool("ffmpeg -v error -i '" + part.string() + "' -map 0:s -f srt -"));
  auto shown = ReadSrt(ReadWholeFile(space / "whole.srt"));
  ASSERT_GT(cues.size(), 10u);
  for (const Cue& cue : cues) {
    if (cue.from == 0) continue;  // a line already on screen stands from the start
    auto same = std::find_if(shown.begin(), shown.end(), [&](const Cue& c) {
      return c.text == cue.text && std::abs(c.from - (cue.from + kLanding / 1'000'000)) <= 1;
    });
    EXPECT_NE(same, shown.end()) << cue.text << " at " << cue.from << " ms";
  }
}

// A part that ends before the show does has chapters and a length that end
// with it.
TEST(PartVideo, StoppedEarlyEndsItsChaptersWithIt) {
  Workspace space("part-stopped");
  ASSERT_EQ(
      space.Start("--stop-at 12 --video-size 320x240 --record-video " + (space / "part.mp4").string()).status,
      0);
  auto chapters = ReadChapters(space / "part.mp4");
  ASSERT_FALSE(chapters.empty());
  double length = std::stod(Tool("ffprobe -v error -show_entries format=duration -of csv=p=0 '" +
                                 (space / "part.mp4").string() + "'"));
  EXPECT_NEAR(length, 12.0, 0.05);
  EXPECT_NEAR(chapters.back().end, 12.0, 0.05);
  EXPECT_LT(chapters.size(), 7u);
}

// A clip's frames as a viewer sees them: each drawn over the last, its
// transparent pixels leaving what was there, each from its start on the
// format's hundredths of a second.
struct ClipFrame {
  int64_t start;  // hundredths of a second
  Picture picture;
};

struct Clip {
  std::vector<ClipFrame> frames;
  int64_t length = 0;  // hundredths of a second
  int width = 0, height = 0, aspect = 0;
};

Clip DecodeClip(const fs::path& file) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  if (!gif) return {};
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  Clip clip{{}, 0, gif->SWidth, gif->SHeight, gif->AspectByte};
  Picture canvas{gif->SWidth, gif->SHeight,
                 std::vector<uint8_t>(static_cast<size_t>(gif->SWidth) * gif->SHeight * 3)};
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    const ColorMapObject* colours = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        int index = image.RasterBits[static_cast<size_t>(y) * d.Width + x];
        if (index == control.TransparentColor) continue;
        const GifColorType& c = colours->Colors[index];
        size_t at = (static_cast<size_t>(d.Top + y) * canvas.width + d.Left + x) * 3;
        canvas.rgb[at] = c.Red, canvas.rgb[at + 1] = c.Green, canvas.rgb[at + 2] = c.Blue;
      }
    clip.frames.push_back({clip.length, canvas});
    clip.length += control.DelayTime;
  }
  DGifCloseFile(gif, &error);
  return clip;
}

// The picture and the melt as a clip: every frame is exactly the picture on
// show at its start, which lies within 10 ms of the show's, and the clip lasts
// as long as the part of the show.
TEST(GifClip, EachFrameIsThePictureOnShowAtItsStart) {
  Workspace space("gif");
  ASSERT_EQ(space.Start("--timeline " + (space / "plan.jsonl").string()).status, 0);
  Timeline plan = ReadTimeline(space / "plan.jsonl");
  auto boundaries = FrameBoundaries(plan);
  // --stop-at credits: the clear that makes room for them, the last before the 16-colour mode.
  double modeAt = plan.modeRefresh.back().first, stop = 0;
  for (double clear : plan.Times("clear"))
    if (clear < modeAt) stop = clear;
  RunResult run = space.Start("--start-at picture --stop-at credits --record-video " +
                              (space / "c.gif").string() + " --timeline " + (space / "c.jsonl").string());
  ASSERT_EQ(run.status, 0) << run.err;
  Timeline part = ReadTimeline(space / "c.jsonl");
  ASSERT_NE(part.lines.front().find("\"clear\""), std::string::npos);  // the picture's scene starts so
  int64_t origin = NearestAtOrAfter(boundaries, Timeline::TimeOf(part.lines.front()));
  Clip clip = DecodeClip(space / "c.gif");
  EXPECT_EQ(clip.width, 640);
  EXPECT_EQ(clip.height, 400);
  EXPECT_EQ(clip.aspect, 38);  // 640x400 shown at 4:3
  ASSERT_GT(clip.frames.size(), 100u);
  // The summary counts the file's frames, not the pictures it was given.
  EXPECT_NE(run.err.find(", " + std::to_string(clip.frames.size()) + " frames,"), std::string::npos)
      << run.err;
  EXPECT_NEAR(static_cast<double>(clip.length) / 100, part.end - static_cast<double>(origin) / 1e9, 0.010);
  std::string shots;
  std::vector<int64_t> moments;
  for (const ClipFrame& frame : clip.frames) {
    int64_t at = origin + frame.start * 10'000'000;
    auto nearest = std::min_element(boundaries.begin(), boundaries.end(), [&](int64_t a, int64_t b) {
      return std::abs(a - at) < std::abs(b - at);
    });
    ASSERT_LE(std::abs(*nearest - at), 10'000'000) << frame.start;
    // The run ends at its first look from the stop on: a frame from then is past what a screenshot may ask.
    if (static_cast<double>(*nearest) / 1e9 > stop) break;
    moments.push_back(*nearest);
    shots += " --screenshot " + SecondsText(*nearest) + "=" +
             (space / (std::to_string(moments.size()) + ".png")).string();
  }
  RunResult shot = space.Start("--start-at picture --stop-at credits" + shots);
  ASSERT_EQ(shot.status, 0) << shot.err;
  ASSERT_GE(moments.size() + 2, clip.frames.size());
  for (size_t k = 0; k < moments.size(); ++k) {
    Picture native = ReadRgbPng(space / (std::to_string(k + 1) + ".png"));
    const Picture& shown = clip.frames[k].picture;
    int differing = 0;
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        size_t from = (static_cast<size_t>((2 * y + 1) * native.height / (2 * shown.height)) * native.width +
                       static_cast<size_t>((2 * x + 1) * native.width / (2 * shown.width))) *
                      3;
        size_t at = (static_cast<size_t>(y) * shown.width + x) * 3;
        differing += !std::equal(&shown.rgb[at], &shown.rgb[at] + 3, &native.rgb[from]);
      }
    ASSERT_EQ(differing, 0) << "frame " << k << " from " << clip.frames[k].start << " cs, show time "
                            << SecondsText(moments[k]);
  }
}

// A copy of `from` with one pixel of frame `frame` another of its colours,
// everything else as it was, the comment too; gives that frame's start in
// hundredths of a second.
int64_t WriteWithOnePixelChanged(const fs::path& from, const fs::path& to, int frame) {
  int error = 0;
  GifFileType* in = DGifOpenFileName(from.c_str(), &error);
  EXPECT_NE(in, nullptr) << GifErrorString(error);
  if (!in || DGifSlurp(in) != GIF_OK || frame >= in->ImageCount) return -1;
  int64_t start = 0;
  for (int i = 0; i < frame; ++i) {
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(in, i, &control);
    start += control.DelayTime;
  }
  SavedImage& image = in->SavedImages[frame];
  GraphicsControlBlock control{};
  DGifSavedExtensionToGCB(in, frame, &control);
  const ColorMapObject* colours = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : in->SColorMap;
  auto colour = [&](int index) {
    const GifColorType& c = colours->Colors[index];
    return std::tuple(c.Red, c.Green, c.Blue);
  };
  GifByteType* pixel = image.RasterBits;
  while (*pixel == control.TransparentColor) ++pixel;
  for (int other = 0; other < colours->ColorCount; ++other)
    if (other != control.TransparentColor && colour(other) != colour(*pixel)) {
      *pixel = static_cast<GifByteType>(other);
      break;
    }
  GifFileType* out = EGifOpenFileName(to.c_str(), false, &error);
  EXPECT_NE(out, nullptr) << GifErrorString(error);
  if (!out) return -1;
  out->SWidth = in->SWidth, out->SHeight = in->SHeight, out->SColorResolution = in->SColorResolution;
  out->SBackGroundColor = in->SBackGroundColor, out->AspectByte = in->AspectByte;
  // giflib's writer loses its copy of a local colour table when the next image
  // has none: each image gets one, the same colours, so the pictures are as they were.
  for (int i = 0; i < in->ImageCount; ++i)
    if (!in->SavedImages[i].ImageDesc.ColorMap)
      in->SavedImages[i].ImageDesc.ColorMap =
          GifMakeMapObject(in->SColorMap->ColorCount, in->SColorMap->Colors);
  // The images are lent to the writer, which frees none of them, nor its colour table.
  ColorMapObject* table = GifMakeMapObject(in->SColorMap->ColorCount, in->SColorMap->Colors);
  out->SColorMap = table;
  out->ImageCount = in->ImageCount;
  out->SavedImages = in->SavedImages;
  out->ExtensionBlockCount = in->ExtensionBlockCount;
  out->ExtensionBlocks = in->ExtensionBlocks;
  EXPECT_EQ(EGifSpew(out), GIF_OK);
  GifFreeMapObject(table);
  DGifCloseFile(in, &error);
  return start;
}

// --verify replays a clip's recipe from its comment and holds every frame to
// the replay's exactly: a true clip passes, one pixel changed is named.
TEST(GifClip, VerifyIsExactAndNamesTheFrameWithAPixelChanged) {
  Workspace space("gif-verify");
  ASSERT_EQ(space
                .Start("--start-at picture --stop-at credits --video-size 320x200 --record-video " +
                       (space / "c.gif").string())
                .status,
            0);
  RunResult exact = space.Start("--verify " + (space / "c.gif").string());
  EXPECT_EQ(exact.status, 0) << exact.err;
  EXPECT_EQ(exact.err, "");  // the replay's own file is not told of
  constexpr int kFrame = 40;
  int64_t start = WriteWithOnePixelChanged(space / "c.gif", space / "changed.gif", kFrame);
  ASSERT_GE(start, 0);
  std::smatch showStart;
  std::string comment = ReadWholeFile(space / "changed.gif");
  ASSERT_TRUE(std::regex_search(comment, showStart, std::regex("VORL_SHOW_START=([0-9.]+)")));
  RunResult changed = space.Start("--verify " + (space / "changed.gif").string());
  EXPECT_EQ(changed.status, 1);
  char at[32];
  std::snprintf(at, sizeof at, "%.3f", std::stod(showStart[1]) + static_cast<double>(start) / 100);
  EXPECT_NE(changed.err.find("frame " + std::to_string(kFrame) + " (show time " + at + " s) differs"),
            std::string::npos)
      << changed.err;
}

// The recipe a video carries, run as a command line, makes the same file again,
// its size given or the default.
TEST(Recipe, RunAsACommandLineMakesTheSameBytes) {
  for (std::string sized : {"", "--video-size 640x480 "}) {
    Workspace space("recipe" + std::to_string(sized.size()));
    std::string first = (space / "first.mkv").string();
    ASSERT_EQ(space.Start(sized + "--start-at picture --stop-at 11 --record-video " + first).status, 0);
    std::string recipe =
        Tool("ffprobe -v error -show_entries format_tags=VORL_RECIPE -of default=nw=1:nk=1 '" + first + "'");
    recipe = recipe.substr(0, recipe.find('\n'));
    EXPECT_NE(recipe.find("--video-size="), std::string::npos) << recipe;
    ASSERT_EQ(space.Start(recipe + " --record-video " + (space / "again.mkv").string()).status, 0);
    EXPECT_TRUE(ReadWholeFile(first) == ReadWholeFile(space / "again.mkv"))
        << "'" << sized << "': " << recipe;
  }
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
  EXPECT_NEAR(video.duration, timeline.end, kArchivePeriod / 1e9);
  EXPECT_TRUE(video.soundCodec.empty()) << "the card never played";
  for (auto [at, png] : {std::pair{logo, "logo.png"}, std::pair{captions, "captions.png"}}) {
    ASSERT_TRUE(video.shownAt.count(ToMillisecond(at))) << png;
    EXPECT_EQ(
        AtPixelCentres(ReadRgbPng(space / png), video.shownAt.at(ToMillisecond(at)), 1440, 1080).largest, 0)
        << png;
  }
}

// With --look crt, at the logo, the titles, the picture, the melt and the
// credits, the archive's frame is the crt screenshot of its moment.
TEST(CrtVideo, TheArchiveIsInTheLookAsTheScreenshotsAre) {
  Workspace space("crt");
  ASSERT_EQ(space.Start("--timeline " + (space / "plan.jsonl").string()).status, 0);
  auto boundaries = FrameBoundaries(ReadTimeline(space / "plan.jsonl"));
  std::string shots;
  std::vector<double> looks;
  const std::pair<const char*, double> scenes[] = {
      {"logo", 0.7}, {"titles", 3.5}, {"picture", 12}, {"melt", 17}, {"credits", 25}};
  for (auto [scene, near] : scenes) {
    int64_t at = NearestAtOrAfter(boundaries, near);
    shots += " --screenshot " + SecondsText(at) + "=" + (space / (std::string(scene) + ".png")).string();
    looks.push_back(ToMillisecond(FirstFrameFrom(at)));
  }
  RunResult run = space.Start("--look crt --screenshot-size 1440x1080 --stop-at 26 --record-video " +
                              (space / "crt.mkv").string() + shots);
  ASSERT_EQ(run.status, 0) << run.err;
  DecodedVideo video = Decode(space / "crt.mkv", looks);
  for (size_t i = 0; i < looks.size(); ++i) {
    Picture shot = ReadRgbPng(space / (std::string(scenes[i].first) + ".png"));
    ASSERT_EQ(shot.width, 1440) << scenes[i].first;
    ASSERT_TRUE(video.shownAt.count(looks[i])) << scenes[i].first;
    EXPECT_EQ(AtPixelCentres(shot, video.shownAt.at(looks[i]), 1440, 1080).largest, 0) << scenes[i].first;
  }
}

// The .mp4's sound through the card's output stage: a 1 kHz and a 5 kHz tone
// attenuated as the modelled low-pass says, against the same show's card sound;
// a stereo show sets the bypass bit and is not filtered. --record-audio stays
// the card's own bytes.
TEST(PeriodSound, TheSharingVideosToneLevelsFollowTheModelledFilter) {
  using namespace period_testing;
  for (int channels : {1, 2}) {
    Workspace space("period-" + std::to_string(channels));
    std::ofstream(space / "dos/rumble.wav", std::ios::binary) << ToneWave(channels);
    auto run = [&](const std::string& name, const std::string& args) {
      RunResult result =
          space.Start("--stop-at picture --record-video " + (space / (name + ".mp4")).string() +
                      " --record-audio " + (space / (name + ".wav")).string() + " --timeline " +
                      (space / (name + ".jsonl")).string() + " " + args);
      EXPECT_EQ(result.status, 0) << result.err;
      Tool("ffmpeg -v error -y -i " + (space / (name + ".mp4")).string() + " -vn " +
           (space / (name + "-track.wav")).string());
      return (space / (name + "-track.wav")).string();
    };
    std::string card = run("card", ""), period = run("period", "--sound period");
    EXPECT_EQ(ReadWholeFile(space / "period.wav"), ReadWholeFile(space / "card.wav"));
    std::string timeline = ReadWholeFile(space / "card.jsonl");
    std::smatch block;
    ASSERT_TRUE(std::regex_search(timeline, block, std::regex(R"(\{"t":([0-9.]+),"event":"block")")));
    double start = std::stod(block[1]);
    for (size_t i = 0; i < 2; ++i) {
      double from = start + kToneSeconds * (static_cast<double>(i) + 0.25), length = kToneSeconds / 2;
      double gain = 20 * std::log10(SoxRms(period, from, length) / SoxRms(card, from, length));
      double expected = channels == 2 ? 0 : ModelledDb(kTonesHz[i]);
      EXPECT_NEAR(gain, expected, 1.0) << kTonesHz[i] << " Hz, " << channels << " channels";
    }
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
  RunResult run =
      space.Start("--video-size 640x480 --record-video " + (space / "show.mp4").string() + fps +
                  " --timeline " + (space / "t.jsonl").string() + " --captions " +
                  (space / "show.srt").string() + " --screenshot 25=" + (space / "credits.png").string());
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

  // The index first, so that a player starts before the whole file is there.
  std::string bytes = ReadWholeFile(space / "show.mp4");
  EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
  EXPECT_EQ(ReadChapters(space / "show.mp4").size(), 7u);
  ExpectDescribed(space / "show.mp4");
  // The typed lines are in the picture: their track is there, not shown by default.
  EXPECT_EQ(
      Tool("ffprobe -v error -select_streams s -show_entries stream=codec_name:stream_disposition=default "
           "-of csv=p=0 '" +
           (space / "show.mp4").string() + "'"),
      "mov_text,0\n");
  // One cue at a time: each typed line stands in the one on show at its middle.
  auto lines = ReadSrt(ReadWholeFile(space / "show.srt"));
  auto cues = ReadSrt(Tool("ffmpeg -v error -i '" + (space / "show.mp4").string() + "' -map 0:s -f srt -"));
  ASSERT_GT(lines.size(), 20u);
  for (const Cue& line : lines) {
    int64_t middle = (line.from + line.to) / 2;
    auto standing = std::find_if(cues.begin(), cues.end(),
                                 [&](const Cue& c) { return c.from <= middle && middle < c.to; });
    ASSERT_NE(standing, cues.end()) << line.text << " at " << middle;
    EXPECT_NE(("\n" + standing->text + "\n").find("\n" + line.text + "\n"), std::string::npos)
        << line.text << " in " << standing->text;
  }
}

TEST(SharingVideoRuns, TwoGiveTheSameBytesWhateverTheCoresSeen) {
  Workspace space("sharing-twice");
  for (std::string form : {".mp4", ".webm"}) {
    for (auto [name, cores] : {std::pair{"a", "taskset -c 0 "}, std::pair{"b", ""}})
      ASSERT_EQ(space.Start("--video-size 320x240 --record-video " + (space / (name + form)).string(), cores)
                    .status,
                0);
    std::string first = ReadWholeFile(space / ("a" + form));
    EXPECT_GT(first.size(), 10'000u) << form;
    if (form == ".mp4") {
      EXPECT_EQ(EncoderThreads(first), "threads=8");
    }
    EXPECT_TRUE(first == ReadWholeFile(space / ("b" + form))) << form;
  }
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
                                   "--record-video wants a file ending in .mkv, .mp4, .webm or .gif"},
                      BadVideoCase{"--record-video show", "--record-video wants"},
                      BadVideoCase{"--record-video /nonexistent/show.mkv", "--record-video cannot write"},
                      BadVideoCase{"--record-video v.mkv --video-size 800x500", "--video-size wants"},
                      BadVideoCase{"--record-video v.mkv --video-size 316x237", "--video-size wants"},
                      BadVideoCase{"--record-video v.mkv --video-size 7688x5766", "--video-size wants"},
                      BadVideoCase{"--record-video v.mkv --video-size 640x", "--video-size wants"},
                      BadVideoCase{"--record-video v.webm --video-size 5760x4320",
                                   "--video-size for a .webm goes up to 3840x2880"},
                      BadVideoCase{"--record-video v.mp4 --video-fps 0", "--video-fps wants"},
                      BadVideoCase{"--record-video v.mp4 --video-fps 241", "--video-fps wants"},
                      BadVideoCase{"--record-video v.mp4 --video-fps 30.5", "--video-fps wants"},
                      BadVideoCase{"--record-video v.mkv --video-fps 30",
                                   "--video-fps is for .mp4 and .webm videos"},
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

// One rule for the picture at a moment: the video's picture at the moment of
// frame k of the 70.086 Hz display clock, k / 70.086 s as the machine counts it,
// is the screenshot at that moment, in all three modes: a dense sample of the
// logo, the titles, the picture and the melt, and every frame of the credits,
// where the 59.94 Hz mode's boundaries fall between those moments.
TEST(PictureAtAMoment, EveryFrameOfTheVideoIsTheScreenshotAtItsMoment) {
  Workspace space("picture-at");
  constexpr int kFrames = 1974, kCreditsFrom = 1466;
  std::vector<int> frames;
  // Under the sanitizers a sparser sample: the ordinary build checks every credits frame.
  constexpr int kEvery = VORL_SANITIZED ? 16 : 4, kEveryCredit = VORL_SANITIZED ? 4 : 1;
  for (int k = 0; k < kFrames; ++k)
    if (k % (k >= kCreditsFrom ? kEveryCredit : kEvery) == 0) frames.push_back(k);
  const int64_t period = std::llround(1e9 / 70.086);
  auto moment = [&](int k) { return SecondsText(k * period); };
  std::string shots;
  for (int k : frames)
    shots += " --screenshot " + moment(k) + "=" + (space / (std::to_string(k) + ".png")).string();
  RunResult run = space.Start("--video-size 960x720 --screenshot-size 960x720 --record-video " +
                              (space / "show.mkv").string() + shots);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<double> looks;
  // Inside the container's millisecond, clear of its rounding in seconds.
  for (int k : frames) looks.push_back(ToMillisecond(k * period) + 0.0004);
  DecodedVideo video = Decode(space / "show.mkv", looks);
  int differing = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    Picture shot = ReadRgbPng(space / (std::to_string(frames[i]) + ".png"));
    if (AtPixelCentres(shot, video.shownAt.at(looks[i]), 960, 720).largest != 0 && ++differing <= 5)
      ADD_FAILURE() << "frame " << frames[i] << " at " << moment(frames[i])
                    << " s differs from its screenshot";
  }
  EXPECT_EQ(differing, 0) << "of " << frames.size() << " frames";
}
