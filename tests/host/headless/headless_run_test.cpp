// Runs the real binary headless, as scripts and captures do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/capture.h"
#include "tests/support/rgb_png.h"

namespace {

using testing_support::Capture;
using testing_support::ReadWholeFile;

namespace fs = std::filesystem;

struct RunResult {
  int status;
  std::string err;
};

class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vorl-headless-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "dos");
    for (const auto& file : fs::directory_iterator("data")) fs::copy(file.path(), dir / "dos");
  }
  void TearDown() override { fs::remove_all(dir); }

  RunResult Start(const std::string& args) {
    std::string command = std::string(VORL_BINARY) + " --headless --dir " + (dir / "dos").string() + " " +
                          args + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
    int status = std::system(command.c_str());
    return {WEXITSTATUS(status), ReadWholeFile(dir / "err")};
  }
  std::vector<std::string> Events(const fs::path& timeline, const std::string& kind) {
    std::vector<std::string> found;
    std::istringstream lines(ReadWholeFile(timeline));
    for (std::string line; std::getline(lines, line);)
      if (line.find("\"event\":\"" + kind + "\"") != std::string::npos) found.push_back(line);
    return found;
  }
  fs::path dir;
};

struct PngInfo {
  int width = 0, height = 0, colourType = -1;
  std::vector<uint8_t> firstRow;
};

PngInfo ReadPng(const fs::path& file) {
  PngInfo info;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return info;
  info.width = static_cast<int>(image.width);
  info.height = static_cast<int>(image.height);
  info.colourType = (image.format & PNG_FORMAT_FLAG_COLORMAP) ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB;
  png_image_free(&image);
  return info;
}

TEST_F(HeadlessRun, RunsTheScriptInOrderAndEndsNormally) {
  fs::path timeline = dir / "t.jsonl";
  RunResult run = Start("--timeline " + timeline.string());
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<std::string> captions;
  for (const auto& line : Events(timeline, "caption")) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex("\"text\":\"([^\"]*)\"")));
    captions.push_back(m[1]);
  }
  EXPECT_EQ(captions, (std::vector<std::string>{" PRESENTS ", " A SPORT THAT COULD ONLY BE IN CANADA",
                                                "tavlon - quarvel #12 ", "JOIN VORL TAVLON NEEDS YOU!",
                                                "www.vorl.example.org bbs@example.org"}));
  auto modes = Events(timeline, "mode");
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_NE(modes[0].find("\"13h\""), std::string::npos);
  EXPECT_NE(modes[1].find("\"12h\""), std::string::npos);
  EXPECT_NE(modes[2].find("\"03h\""), std::string::npos) << "the end puts back the text mode";

  std::vector<std::string> holds;
  for (const auto& line : Events(timeline, "wait"))
    if (line.find("\"seconds\":0.00999999978") == std::string::npos) holds.push_back(line);
  std::vector<std::string> asked;
  for (const auto& line : holds) {
    std::smatch m;
    std::regex_search(line, m, std::regex("\"seconds\":([0-9.e-]+)"));
    asked.push_back(m[1]);
  }
  // The script's holds, as single-precision constants widened to double; the sound
  // card's reset pulse and the picture's hold stand between the titles and the credits.
  ASSERT_GE(asked.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(asked.begin(), asked.begin() + 3),
            (std::vector<std::string>{"1.5", "0.800000012", "0.800000012"}));
  EXPECT_EQ(std::vector<std::string>(asked.end() - 3, asked.end()),
            (std::vector<std::string>{"0.0599999987", "0.100000001", "0.100000001"}));

  auto ends = Events(timeline, "end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NE(ends[0].find("\"reason\":\"normal\",\"status\":0"), std::string::npos) << ends[0];
}

TEST_F(HeadlessRun, SameInputsGiveIdenticalOutputs) {
  std::string outputs[2];
  for (int i = 0; i < 2; ++i) {
    fs::path t = dir / ("t" + std::to_string(i)), s = dir / ("s" + std::to_string(i) + ".png");
    ASSERT_EQ(Start("--timeline " + t.string() + " --screenshot 2.5=" + s.string()).status, 0);
    outputs[i] = ReadWholeFile(t) + ReadWholeFile(s);
  }
  EXPECT_EQ(outputs[0], outputs[1]);
}

// Each mode's pixels as the 4:3 display shows them: the text mode's 720x400 at
// 20 wide to 27 high, 320x200 at 5 to 6, 640x480 square.
TEST_F(HeadlessRun, ScreenshotsAreIndexedIn256ColoursAndRgbOtherwiseWithTheDisplaysPixelAspect) {
  struct Shot {
    const char* at;
    int width, height, colourType;
    std::pair<uint32_t, uint32_t> perUnit;
  };
  const Shot shots[] = {
      {"0.2", 720, 400, PNG_COLOR_TYPE_RGB, {27, 20}},
      {"2.5", 320, 200, PNG_COLOR_TYPE_PALETTE, {6, 5}},
      {"27", 640, 480, PNG_COLOR_TYPE_RGB, {1, 1}},
  };
  std::string args;
  for (const Shot& shot : shots)
    args += std::string(" --screenshot ") + shot.at + "=" + (dir / shot.at).string() + ".png";
  ASSERT_EQ(Start(args).status, 0);
  for (const Shot& shot : shots) {
    fs::path file = dir / (std::string(shot.at) + ".png");
    PngInfo info = ReadPng(file);
    EXPECT_EQ(info.width, shot.width) << shot.at;
    EXPECT_EQ(info.height, shot.height) << shot.at;
    EXPECT_EQ(info.colourType, shot.colourType) << shot.at;
    EXPECT_EQ(testing_support::ReadPixelsPerUnit(file), shot.perUnit) << shot.at;
    EXPECT_TRUE(Capture("pngcheck " + file.string()).starts_with("OK: ")) << shot.at;
  }
}

// --screenshot-size: the picture as the window shows it, 320x200 in whole 5x6 blocks at 1600x1200.
TEST_F(HeadlessRun, ScreenshotsAtASizeAreTheWindowsPictureInRgbWithSquarePixels) {
  fs::path native = dir / "native.png", shown = dir / "shown.png", logo = dir / "logo.png";
  ASSERT_EQ(Start("--screenshot 2.5=" + native.string()).status, 0);
  ASSERT_EQ(Start("--screenshot-size 1600x1200 --screenshot 2.5=" + shown.string() +
                  " --screenshot 0.2=" + logo.string())
                .status,
            0);
  testing_support::RgbPicture small = testing_support::ReadRgbPng(native),
                              large = testing_support::ReadRgbPng(shown);
  ASSERT_EQ(large.width, 1600);
  ASSERT_EQ(large.height, 1200);
  EXPECT_EQ(ReadPng(shown).colourType, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(testing_support::ReadPixelsPerUnit(shown), std::make_pair(1u, 1u));
  size_t differing = 0;
  for (int y = 0; y < large.height; ++y)
    for (int x = 0; x < large.width; ++x)
      for (int c = 0; c < 3; ++c)
        differing += large.rgb[(static_cast<size_t>(y) * 1600 + x) * 3 + c] !=
                     small.rgb[(static_cast<size_t>(y / 6) * 320 + x / 5) * 3 + c];
  EXPECT_EQ(differing, 0u);
  PngInfo text = ReadPng(logo);
  EXPECT_EQ(text.width, 1600);
  EXPECT_EQ(text.height, 1200);
}

TEST_F(HeadlessRun, AKeyTypedDuringTheCreditsEndsTheShowAtOnce) {
  fs::path timeline = dir / "t.jsonl";
  // Find when the credits start, then press a key while they are typed.
  ASSERT_EQ(Start("--timeline " + timeline.string()).status, 0);
  auto credits = Events(timeline, "caption");
  ASSERT_GE(credits.size(), 3u);
  std::smatch m;
  std::regex_search(credits[2], m, std::regex("\"t\":([0-9.]+)"));
  double creditsStart = std::stod(m[1]);
  ASSERT_EQ(
      Start("--timeline " + timeline.string() + " --key " + std::to_string(creditsStart + 0.2) + "=x").status,
      0);
  auto waits = Events(timeline, "wait");
  auto end = Events(timeline, "end");
  std::regex_search(waits.back(), m, std::regex("\"t\":([0-9.]+)"));
  double lastWait = std::stod(m[1]);
  std::regex_search(end[0], m, std::regex("\"t\":([0-9.]+)"));
  EXPECT_LT(std::stod(m[1]) - lastWait, 0.2);  // no 2 s for a default key
}

TEST_F(HeadlessRun, FatalErrorsAndBadFlagsReportOnStandardError) {
  RunResult bad = Start("--screenshot 1=" + (dir / "missing" / "x.png").string());
  EXPECT_EQ(bad.status, 64);
  EXPECT_TRUE(bad.err.starts_with("vorl-intro: --screenshot")) << bad.err;
  EXPECT_FALSE(fs::exists(dir / "missing"));
  // Every argument is checked before the first output is made.
  RunResult late = Start("--record-audio " + (dir / "r.wav").string() + " --timeline ''");
  EXPECT_EQ(late.status, 64);
  EXPECT_TRUE(late.err.starts_with("vorl-intro: --timeline")) << late.err;
  EXPECT_FALSE(fs::exists(dir / "r.wav"));
}

// A disk that takes nothing more: every write and the close are checked, the
// status says that the output was lost, nothing of it is left behind, and a
// whole file that had the name keeps what it held.
TEST_F(HeadlessRun, AnOutputThatCannotBeWrittenIsOneLineAndStatus74) {
  struct Case {
    std::string flag, value;
    fs::path file;
    bool whole;
  };
  const Case cases[] = {
      {"--timeline", (dir / "t.jsonl").string(), dir / "t.jsonl", false},
      {"--trace-ports", (dir / "p.txt").string(), dir / "p.txt", false},
      {"--record-audio", (dir / "a.wav").string(), dir / "a.wav", true},
      {"--screenshot", "12=" + (dir / "s.png").string(), dir / "s.png", true},
  };
  for (const auto& c : cases) {
    if (c.whole) std::ofstream(c.file) << "old";
    // Standard error goes through a pipe, which the limit does not reach.
    std::string command = "(trap '' XFSZ; ulimit -f 0; exec " + std::string(VORL_BINARY) +
                          " --headless --dir " + (dir / "dos").string() + " " + c.flag + " " + c.value +
                          ") 2>&1 >/dev/null; echo $?";
    EXPECT_EQ(Capture(command), "vorl-intro: " + c.flag + " '" + c.file.string() + "': File too large\n74\n");
    if (c.whole)
      EXPECT_EQ(ReadWholeFile(c.file), "old") << c.flag;
    else
      EXPECT_FALSE(fs::exists(c.file)) << c.flag << ": an empty file is left";
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 3) << "dos/ and the two old files, no part file";
}

// The end record tells the status that the process ends with.
TEST_F(HeadlessRun, TheEndRecordTellsTheStatusOfALostOutput) {
  fs::path timeline = dir / "t.jsonl";
  // In blocks of 512 bytes: room for the timeline, not for the sound.
  std::string command = "trap '' XFSZ; ulimit -f 40; exec " + std::string(VORL_BINARY) +
                        " --headless --dir " + (dir / "dos").string() + " --timeline " + timeline.string() +
                        " --record-audio " + (dir / "a.wav").string() + " 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 74);
  auto ends = Events(timeline, "end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NE(ends[0].find("\"reason\":\"normal\",\"status\":74}"), std::string::npos) << ends[0];
}

// Refused before the show, in one line, and nothing opened: a FIFO would wait
// for a reader for ever.
TEST_F(HeadlessRun, OutputsThatAreNotPlainFilesAreRefusedAtOnce) {
  for (const char* fifo : {"f.mkv", "f.png", "f.wav", "f"})
    ASSERT_EQ(::mkfifo((dir / fifo).c_str(), 0644), 0);
  fs::create_directory(dir / "folder.wav");
  std::ofstream(dir / "kept") << "kept";
  fs::create_symlink(dir / "kept", dir / "link");
  struct Case {
    std::string args, says;
  } cases[] = {
      {"--record-video " + (dir / "f.mkv").string(), "it is not a regular file"},
      {"--screenshot 1=" + (dir / "f.png").string(), "it is not a regular file"},
      {"--record-audio " + (dir / "f.wav").string(), "it is not a regular file"},
      {"--timeline " + (dir / "f").string(), "it is not a regular file"},
      {"--trace-ports " + (dir / "f").string(), "it is not a regular file"},
      {"--timeline /dev/null", "it is not a regular file"},
      {"--trace-ports /dev/full", "it is not a regular file"},
      {"--record-audio " + (dir / "folder.wav").string(), "it is a folder"},
      {"--timeline " + (dir / "link").string(), "it is a link"},
      {"--screenshot 1=" + (dir / "missing" / "s.png").string(), "no such folder"},
      {"--timeline " + (dir / "missing" / "t").string(), "no such folder"},
  };
  for (const auto& c : cases) {
    RunResult run = Start(c.args);
    EXPECT_EQ(run.status, 64) << c.args;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_EQ(ReadWholeFile(dir / "kept"), "kept");
}

// Whole files are put in place by a rename: a link at the name is replaced, and
// what it led to stays as it was. The show's own files, and one output's file
// named for another, are refused.
TEST_F(HeadlessRun, NoOutputChangesAFileOtherThanItself) {
  fs::path dos = dir / "dos";
  for (const char* name : {"victim.wav", "victim.png"}) std::ofstream(dir / name) << "victim";
  fs::create_symlink(dir / "victim.wav", dir / "link.wav");
  fs::create_symlink(dir / "victim.png", dir / "link.png");
  RunResult linked = Start("--record-audio " + (dir / "link.wav").string() +
                           " --screenshot 1=" + (dir / "link.png").string());
  EXPECT_EQ(linked.status, 0) << linked.err;
  for (const char* name : {"victim.wav", "victim.png"})
    EXPECT_EQ(ReadWholeFile(dir / name), "victim") << name;
  EXPECT_FALSE(fs::is_symlink(dir / "link.wav"));
  EXPECT_EQ(ReadPng(dir / "link.png").width, 720);

  fs::create_directory(dir / "elsewhere");
  fs::rename(dos / "rumble.wav", dir / "elsewhere" / "real.wav");
  fs::create_symlink(dir / "elsewhere" / "real.wav", dos / "rumble.wav");
  fs::create_hard_link(dos / "kr-z12.gif", dir / "hard.gif");
  std::string before = ReadWholeFile(dir / "elsewhere" / "real.wav") + ReadWholeFile(dos / "kr-z12.gif");
  struct Case {
    std::string args, says;
  } cases[] = {
      {"--record-audio " + (dos / "rumble.wav").string(), "it is one of the show's files"},
      {"--record-audio " + (dir / "elsewhere" / "real.wav").string(), "it is one of the show's files"},
      {"--timeline " + (dos / "kr-z12.gif").string(), "it is one of the show's files"},
      {"--trace-ports " + (dir / "elsewhere" / ".." / "dos" / "kr-z12.gif").string(),
       "it is one of the show's files"},
      {"--timeline " + (dir / "hard.gif").string(), "it is one of the show's files"},
      {"--record-video " + (dir / "v.mkv").string() + " --timeline " + (dir / "v.mkv").string(),
       "--record-video writes it too"},
      {"--screenshot 1=" + (dir / "s.png").string() + " --screenshot 2=" + (dir / "s.png").string(),
       "--screenshot writes it too"},
  };
  for (const auto& c : cases) {
    RunResult run = Start(c.args);
    EXPECT_EQ(run.status, 64) << c.args;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadWholeFile(dir / "elsewhere" / "real.wav") + ReadWholeFile(dos / "kr-z12.gif"), before);
  EXPECT_FALSE(fs::exists(dir / "v.mkv"));
}

// A closed pipe on standard error changes no status, and an answer that cannot
// be written is no success.
TEST_F(HeadlessRun, StatusesHoldWhateverBecomesOfTheirOutput) {
  struct Case {
    std::vector<std::string> args;
    bool closedStderr;
    int status;
  } cases[] = {
      {{"--frobnicate"}, true, 64},
      {{"--headless", "--dir", (dir / "dos").string()}, true, 0},
      {{"--headless", "--dir", (dir / "nowhere").string()}, true, 64},
  };
  for (const auto& c : cases) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    pid_t run = ::fork();
    if (run == 0) {
      ::dup2(ends[1], 2);
      std::vector<const char*> argv{VORL_BINARY};
      for (const auto& arg : c.args) argv.push_back(arg.c_str());
      argv.push_back(nullptr);
      ::execv(VORL_BINARY, const_cast<char* const*>(argv.data()));
      ::_exit(127);
    }
    ::close(ends[1]);
    int waited = 0;
    ::waitpid(run, &waited, 0);
    EXPECT_TRUE(WIFEXITED(waited)) << c.args[0];
    EXPECT_EQ(WEXITSTATUS(waited), c.status) << c.args[0];
  }
  std::string full = std::string(VORL_BINARY) + " --help >/dev/full 2>" + (dir / "err").string();
  EXPECT_EQ(WEXITSTATUS(std::system(full.c_str())), 74);
  EXPECT_EQ(ReadWholeFile(dir / "err"), "vorl-intro: cannot write the answer: No space left on device\n");
}

// Told only when it is so: a dangling link stays, and no file is made.
TEST_F(HeadlessRun, TheMissingFileNoticeSaysAFileWasMadeOnlyWhenOneWas) {
  fs::path dos = dir / "dos";
  fs::remove(dos / "rumble.wav");
  RunResult made = Start("");
  EXPECT_NE(made.err.find("no rumble.wav in the --dir folder " + dos.string() + ": an empty one is made\n"),
            std::string::npos)
      << made.err;
  EXPECT_EQ(fs::file_size(dos / "rumble.wav"), 0u);
  fs::remove(dos / "rumble.wav");
  fs::create_symlink(dir / "nowhere.wav", dos / "rumble.wav");
  RunResult dangling = Start("");
  EXPECT_EQ(dangling.status, 2) << dangling.err;
  EXPECT_NE(dangling.err.find("no rumble.wav in the --dir folder " + dos.string() + "\n"), std::string::npos)
      << dangling.err;
  EXPECT_FALSE(fs::exists(dir / "nowhere.wav"));
}

TEST_F(HeadlessRun, AScreenshotCutShortByTheFileSizeLimitIsRemoved) {
  std::string shots = "--screenshot 2.5=" + (dir / "small.png").string() +
                      " --screenshot 12=" + (dir / "picture.png").string();
  // Past the limit a write fails rather than the process being stopped by the signal.
  std::string command = "trap '' XFSZ; ulimit -f 20; exec " + std::string(VORL_BINARY) +
                        " --headless --dir " + (dir / "dos").string() + " " + shots + " 2>" +
                        (dir / "err").string();
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 74);
  EXPECT_EQ(ReadWholeFile(dir / "err"),
            "vorl-intro: --screenshot '" + (dir / "picture.png").string() + "': File too large\n");
  EXPECT_FALSE(fs::exists(dir / "picture.png"));
  EXPECT_EQ(ReadPng(dir / "small.png").width, 320);
}

// The dynamic loader's own log names every library it loads: libpng only for a screenshot.
TEST_F(HeadlessRun, RunsWithoutAWindowOrAVideoNeverLoadTheirLibraries) {
  std::string headless = "--headless --dir " + (dir / "dos").string();
  for (auto [args, png] : {std::pair{headless, false},
                           {std::string("--help"), false},
                           {std::string("--version"), false},
                           {headless + " --screenshot 12=" + (dir / "shot.png").string(), true}}) {
    std::string command = "LD_DEBUG=files " + std::string(VORL_BINARY) + " " + args + " >/dev/null 2>" +
                          (dir / "loaded").string();
    ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0) << args;
    std::string loaded = ReadWholeFile(dir / "loaded");
    EXPECT_NE(loaded.find("libc.so"), std::string::npos) << args;
    EXPECT_EQ(loaded.find("libpng") != std::string::npos, png) << args;
    EXPECT_EQ(loaded.find("SDL"), std::string::npos) << args;
    EXPECT_EQ(loaded.find("libavcodec"), std::string::npos) << args;
  }
  EXPECT_EQ(ReadPng(dir / "shot.png").width, 320);
}

TEST_F(HeadlessRun, WithoutItsPngModuleAScreenshotFailsAfterOneNotice) {
  fs::copy_file(VORL_BINARY, dir / "vorl-intro");
  std::string command = (dir / "vorl-intro").string() + " --headless --dir " + (dir / "dos").string() +
                        " --screenshot 1=" + (dir / "a.png").string() +
                        " --screenshot 2=" + (dir / "b.png").string() + " 2>" + (dir / "err").string();
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 74);
  std::string said = ReadWholeFile(dir / "err");
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 3) << said;
  EXPECT_NE(said.find("cannot write PNG files (vorl-intro-png.so"), std::string::npos) << said;
  EXPECT_NE(said.find("--screenshot '" + (dir / "b.png").string() + "'"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(dir / "a.png"));
}

// The notice sends a new user to the video to share where the video export is
// beside the program, and to its package where it is not.
TEST_F(HeadlessRun, WithoutItsWindowModuleTheProgramRunsHeadlessAfterOneNotice) {
  fs::copy_file(VORL_BINARY, dir / "vorl-intro");
  std::string command = "DISPLAY=:99 " + (dir / "vorl-intro").string() + " --dir " + (dir / "dos").string() +
                        " >/dev/null 2>" + (dir / "err").string();
  for (bool withVideo : {false, true}) {
    if (withVideo)
      fs::copy_file(fs::path(VORL_BINARY).parent_path() / "vorl-intro-video.so", dir / "vorl-intro-video.so");
    ASSERT_EQ(WEXITSTATUS(std::system(command.c_str())), 0);
    std::string said = ReadWholeFile(dir / "err");
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("vorl-intro-window.so"), std::string::npos) << said;
    EXPECT_NE(
        said.find(withVideo ? "running headless; for a picture, add --screenshot T=FILE.png; for a video, "
                              "--record-video FILE.mp4"
                            : "; for a video, install the package vorl-intro-video"),
        std::string::npos)
        << said;
  }
}

}  // namespace

namespace {

double TimeOf(const std::string& event) {
  std::smatch m;
  std::regex_search(event, m, std::regex("\"t\":([0-9.]+)"));
  return std::stod(m[1]);
}

double EndTime(const std::vector<std::string>& ends) { return TimeOf(ends.at(0)); }

// Midnight inside the logo's hold, inside the titles' waits, inside the card's reset pulse and inside the
// melt.
TEST_F(HeadlessRun, PassingMidnightAnywhereEndsTheShowNormallyOnTime) {
  fs::path timeline = dir / "t.jsonl";
  ASSERT_EQ(Start("--timeline " + timeline.string()).status, 0);
  double noon = EndTime(Events(timeline, "end"));
  for (const char* clock : {"23:59:59.00", "23:59:58.00", "23:59:53.95", "23:59:41.50"}) {
    RunResult run = Start(std::string("--clock ") + clock + " --timeline " + timeline.string());
    ASSERT_EQ(run.status, 0) << clock << ": " << run.err;
    auto ends = Events(timeline, "end");
    EXPECT_NE(ends.at(0).find("\"reason\":\"normal\""), std::string::npos) << clock;
    EXPECT_NEAR(EndTime(ends), noon, 0.5) << clock;
  }
}

std::string SrtTime(double seconds) {
  auto millis = static_cast<long long>(std::llround(seconds * 1000));
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", millis / 3600000, millis / 60000 % 60,
                millis / 1000 % 60, millis % 1000);
  return text;
}

// The first title's letters, each from the first display frame at or after the
// moment its glyph went into the display memory, as the timeline of the same run
// stamps it (the first frame whose picture has it), the last until the screen is
// cleared; ffmpeg reads the WebVTT file as the SRT file says.
TEST_F(HeadlessRun, CaptionsListEveryLetterAsItIsTyped) {
  fs::path vtt = dir / "show.vtt", srt = dir / "show.srt", timeline = dir / "t.jsonl";
  ASSERT_EQ(Start("--captions " + vtt.string() + " --timeline " + timeline.string()).status, 0);
  ASSERT_EQ(Start("--captions " + srt.string()).status, 0);
  EXPECT_EQ(Capture("ffmpeg -v error -i " + vtt.string() + " -f srt -"), ReadWholeFile(srt));

  // The title's first letter is its blank, the second its P.
  std::vector<std::string> letters = Events(timeline, "letter"), clears = Events(timeline, "clear");
  const std::string title = "PRESENTS";
  std::string expected;
  for (size_t i = 0; i < title.size(); ++i) {
    // Frames at 70.086 Hz, 14268185 ns each.
    auto frameFrom = [](double t) { return std::ceil(t * 1e9 / 14'268'185) * 14'268'185 / 1e9; };
    double to = i + 1 < title.size() ? TimeOf(letters.at(i + 2)) : TimeOf(clears.at(2));
    expected += std::to_string(i + 1) + "\n" + SrtTime(frameFrom(TimeOf(letters.at(i + 1)))) + " --> " +
                SrtTime(frameFrom(to)) + "\n" + title.substr(0, i + 1) + "\n\n";
  }
  EXPECT_TRUE(ReadWholeFile(srt).starts_with(expected)) << ReadWholeFile(srt).substr(0, expected.size());
  EXPECT_TRUE(ReadWholeFile(vtt).starts_with("WEBVTT\n\n00:00:01.712 --> 00:00:01.769\nP\n\n"));
  // The line's row, which the cues go by, is the program's own: the timeline file keeps its form.
  EXPECT_TRUE(Events(timeline, "caption").at(0).ends_with(R"("event":"caption","text":" PRESENTS "})"));
}

// A run from show time T writes what the whole run writes from T: each
// screenshot after it byte for byte, the sound the card played from T on as the
// tail of the whole recording, and the timeline's records from there.
TEST_F(HeadlessRun, FromAnyMomentTheOutputsAreTheWholeRunsFromThere) {
  std::vector<double> moments;
  for (int i = 0; i < 20; ++i) moments.push_back(0.3 + i * 1.37);  // every scene, the rumble mid-block
  std::string shots;
  for (size_t i = 0; i < moments.size(); ++i)
    shots += " --screenshot " + std::to_string(moments[i] + 0.5) + "=" +
             (dir / ("whole" + std::to_string(i) + ".png")).string();
  ASSERT_EQ(Start(shots + " --record-audio " + (dir / "whole.wav").string() + " --timeline " +
                  (dir / "whole.jsonl").string())
                .status,
            0);
  std::string wholeSound = ReadWholeFile(dir / "whole.wav").substr(44);
  std::string wholeTimeline = ReadWholeFile(dir / "whole.jsonl");
  for (size_t i = 0; i < moments.size(); ++i) {
    std::string at = std::to_string(moments[i]);
    fs::path shot = dir / "late.png", wav = dir / "late.wav", timeline = dir / "late.jsonl";
    RunResult run =
        Start("--start-at " + at + " --screenshot " + std::to_string(moments[i] + 0.5) + "=" + shot.string() +
              " --record-audio " + wav.string() + " --timeline " + timeline.string());
    ASSERT_EQ(run.status, 0) << at << ": " << run.err;
    EXPECT_EQ(ReadWholeFile(shot), ReadWholeFile(dir / ("whole" + std::to_string(i) + ".png")))
        << "from " << at;
    std::string late = ReadWholeFile(wav).substr(44), records = ReadWholeFile(timeline);
    EXPECT_TRUE(wholeSound.ends_with(late)) << "from " << at << ": " << late.size() << " bytes";
    EXPECT_TRUE(wholeTimeline.ends_with(records) && !records.empty()) << "from " << at;
  }
}

TEST_F(HeadlessRun, AStartOrStopOutsideTheShowIsOneLineAndStatus64) {
  const std::pair<std::string, std::string> cases[] = {
      {"--start-at 30", "past the end of the show"},
      {"--start-at intermission",
       "names no scene: 'intermission' (the scenes: logo, titles, sound, picture, "
       "melt, credits, final-key)"},
      {"--no-sound-card --start-at melt", "names no scene of this show: 'melt'"},
      {"--stop-at 0", "--stop-at 0 would end the show before it begins"},
      {"--start-at melt --stop-at titles", "must come after --start-at"},
      {"--start-at -1", "--start-at time must be from 0"},
  };
  for (const auto& [args, message] : cases) {
    RunResult run = Start(args);
    EXPECT_EQ(run.status, 64) << args;
    EXPECT_NE(run.err.find(message), std::string::npos) << args << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
}

// Each line is refused before any output is opened: every file at an output's
// path keeps its bytes.
TEST_F(HeadlessRun, ALineRefusedForItsMomentsLeavesEveryFileAsItWas) {
  const char* cases[] = {
      "--start-at Melt",
      "--start-at 40",
      "--stop-at 0",
      "--no-sound-card --start-at melt",
      "--start-at credits --stop-at credits",
      "--start-at 5 --screenshot 2=",
      "--stop-at 5 --screenshot 6=",
      "--screenshot 40=",
      "--key 1=Esc --screenshot 20=",
  };
  const char* outputs[] = {"t.jsonl", "p.txt", "c.srt", "a.wav", "s.png"};
  for (std::string args : cases) {
    for (const char* output : outputs) std::ofstream(dir / output) << "precious " << output;
    if (args.ends_with("=")) args += (dir / "s.png").string();
    RunResult run = Start(args + " --timeline " + (dir / "t.jsonl").string() + " --trace-ports " +
                          (dir / "p.txt").string() + " --captions " + (dir / "c.srt").string() +
                          " --record-audio " + (dir / "a.wav").string());
    EXPECT_EQ(run.status, 64) << args << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    for (const char* output : outputs)
      EXPECT_EQ(ReadWholeFile(dir / output), std::string("precious ") + output) << args;
  }
}

// With standard error or output closed, no output takes the program's lines.
TEST_F(HeadlessRun, ClosedStandardDescriptorsTakeNoOutput) {
  for (const char* closed : {"2>&-", ">&- 2>&-", "<&- >&- 2>&-"}) {
    fs::path timeline = dir / "t.jsonl", trace = dir / "p.txt";
    std::string command = "sh -c '" + std::string(VORL_BINARY) + " --headless --dir " +
                          (dir / "dos").string() + " --env BLASTER=A999 --timeline " + timeline.string() +
                          " --trace-ports " + trace.string() + " " + closed + "'";
    // The card is not where BLASTER says: the show ends with its message, status 1.
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1) << closed;
    std::istringstream lines(ReadWholeFile(timeline) + ReadWholeFile(trace));
    size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count)
      EXPECT_TRUE(line.starts_with("{\"t\":") ||
                  std::regex_match(line, std::regex("[0-9.]+ (in|out) [0-9A-F]{4} [0-9A-F]{2}")))
          << closed << ": " << line;
    EXPECT_GT(count, 20u) << closed;
  }
}

// A whole file written over an existing one keeps that one's permissions.
TEST_F(HeadlessRun, AReplacedFileKeepsItsMode) {
  const std::pair<const char*, ::mode_t> files[] = {{"a.wav", 0600}, {"c.vtt", 0640}, {"s.png", 0604}};
  for (const auto& [name, mode] : files) {
    std::ofstream(dir / name) << "old";
    fs::permissions(dir / name, static_cast<fs::perms>(mode));
  }
  RunResult run =
      Start("--record-audio " + (dir / "a.wav").string() + " --captions " + (dir / "c.vtt").string() +
            " --screenshot 3=" + (dir / "s.png").string() + " --stop-at 4");
  ASSERT_EQ(run.status, 0) << run.err;
  for (const auto& [name, mode] : files) {
    struct stat status {};
    ASSERT_EQ(::stat((dir / name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode) << name;
    EXPECT_GT(status.st_size, 3) << name;
  }
}

// Between two scenes: the timeline's records from the melt's start to the
// credits' start, the end stopped there.
TEST_F(HeadlessRun, AStopAtEndsTheShowThereAsAStop) {
  fs::path timeline = dir / "t.jsonl";
  RunResult run = Start("--start-at melt --stop-at credits --timeline " + timeline.string());
  ASSERT_EQ(run.status, 0) << run.err;
  auto ends = Events(timeline, "end");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NE(ends[0].find("\"reason\":\"stopped\",\"status\":0"), std::string::npos) << ends[0];
  EXPECT_TRUE(Events(timeline, "caption").empty());
}

}  // namespace
