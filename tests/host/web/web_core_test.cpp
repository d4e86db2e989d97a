// The web build's program under node against the native binary: the same
// command line gives the same end, timeline, recording and screenshots.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/gif/fixtures.h"
#include "tests/sound/sound_support.h"
#include "tests/support/capture.h"
#include "tests/support/full_pipe.h"
#include "tests/support/rgb_png.h"

namespace {

using testing_support::ReadWholeFile;

namespace fs = std::filesystem;

// Kept as text because each one goes unchanged into the command line and the file name: 0.5 is
// written to 0.5.png.
constexpr const char* kShotTimes[] = {"0.5", "2.5", "7", "12", "18", "25"};

struct Case {
  std::string name;
  std::optional<std::string> picture, sound;  // none: ours
  std::string args;
};

// GoogleTest finds this by argument-dependent lookup and prints the name, not the raw bytes of the
// parameter.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

struct Outcome {
  int status;
  std::string err;
};

// A screenshot as the viewer sees it, and whether it kept the DAC as its palette.
struct Picture {
  int width = 0, height = 0;
  bool indexed = false;
  std::vector<uint8_t> rgb;
  // Compares `indexed` as well, so the same colours stored once with a palette and once without
  // are different pictures.
  bool operator==(const Picture&) const = default;
};

std::optional<Picture> ReadPicture(const fs::path& file) {
  // libpng's simplified reader needs the structure zeroed and the version set before the first
  // call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
  // Until `format` is overwritten below it describes the file itself, so the palette flag has to
  // be read here.
  Picture picture{static_cast<int>(image.width),
                  static_cast<int>(image.height),
                  (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0,
                  {}};
  // Asks libpng to convert to plain RGB. PNG_IMAGE_SIZE depends on this format, so the buffer is
  // sized only after it is set.
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return std::nullopt;
  return picture;
}

class WebCore : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // The process id and the case's name keep tests that run at the same time out of each other's
    // folders.
    dir = fs::temp_directory_path() / ("vorl-web-core-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::remove_all(dir);
    fs::create_directories(dir / "dos");
    // The path is relative: the tests must be started in the directory that holds `data`.
    for (const auto& file : fs::directory_iterator("data")) fs::copy(file.path(), dir / "dos");
    // Opening the file empties the copy made above, so the case's own bytes replace it. The
    // temporary stream is closed at the end of the statement, before any program reads the file.
    if (GetParam().picture) std::ofstream(dir / "dos/kr-z12.gif", std::ios::binary) << *GetParam().picture;
    if (GetParam().sound) std::ofstream(dir / "dos/rumble.wav", std::ios::binary) << *GetParam().sound;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Both programs read the same dos folder, but each writes to a folder named by `side`, so their
  // outputs can be compared afterwards. `shots` must be filled first, or no screenshot is asked
  // for.
  Outcome Run(const std::string& program, const std::string& side) {
    fs::path out = dir / side;
    fs::create_directories(out);
    std::string command = program + " --headless --dir " + (dir / "dos").string() + " " + GetParam().args +
                          " --timeline " + (out / "t.jsonl").string() + " --captions " +
                          (out / "c.vtt").string() + " --record-audio " + (out / "a.wav").string();
    for (const std::string& t : shots) command += " --screenshot " + t + "=" + (out / t).string() + ".png";
    command += " >" + (out / "out").string() + " 2>" + (out / "err").string();
    int status = std::system(command.c_str());
    return {WEXITSTATUS(status), ReadWholeFile(out / "err")};
  }

  // The screenshot times that the run reaches: one outside it is refused.
  void FindShots() {
    // A run of the native program alone, for its timeline only. Its exit status is dropped, since
    // the runs that follow compare it.
    fs::path probe = dir / "probe.jsonl";
    std::string command = std::string(VORL_BINARY) + " --headless --dir " + (dir / "dos").string() + " " +
                          GetParam().args + " --timeline " + probe.string() + " 2>/dev/null";
    std::ignore = std::system(command.c_str());
    std::string timeline = ReadWholeFile(probe);
    // Reads the number after the first colon of a record; atof stops at the first character that
    // is not part of it.
    auto TimeOf = [](const std::string& line) { return std::atof(line.c_str() + line.find(':') + 1); };
    // The first record starts the text, and the last is found by searching backwards for its
    // opening. With no record at all substr throws and the test fails.
    double first = TimeOf(timeline), last = TimeOf(timeline.substr(timeline.rfind("{\"t\"")));
    // Both ends count as reached. A timeline that begins at 6.5 leaves out 0.5 and 2.5.
    for (const char* t : kShotTimes)
      if (std::atof(t) >= first && std::atof(t) <= last) shots.push_back(t);
  }

  fs::path dir;
  std::vector<std::string> shots;
};

TEST_P(WebCore, GivesTheNativeResults) {
  // Must come before both runs, which take their --screenshot arguments from what it finds.
  FindShots();
  Outcome native = Run(VORL_BINARY, "native");
  Outcome web = Run(std::string(VORL_NODE) + " " + VORL_WEB_CORE, "web");
  EXPECT_EQ(web.status, native.status);
  EXPECT_EQ(web.err, native.err);
  std::string timeline = ReadWholeFile(dir / "native/t.jsonl");
  // The comparisons alone would also pass if both programs broke off at the same point, so the
  // native timeline must hold its end.
  EXPECT_NE(timeline.find("\"event\":\"end\""), std::string::npos) << native.err;
  EXPECT_EQ(ReadWholeFile(dir / "web/t.jsonl"), timeline);
  EXPECT_EQ(ReadWholeFile(dir / "web/c.vtt"), ReadWholeFile(dir / "native/c.vtt"));
  EXPECT_TRUE(
      sound_testing::SameBytes(ReadWholeFile(dir / "web/a.wav"), ReadWholeFile(dir / "native/a.wav")));
  for (const std::string& t : shots) {
    auto expected = ReadPicture(dir / "native" / (t + ".png"));
    // ReadPicture gives nullopt for a file it can't read, and two of those would compare equal
    // below; the native picture must therefore exist first.
    ASSERT_TRUE(expected) << "native screenshot at " << t;
    fs::path shot = dir / "web" / (t + ".png");
    // Compares decoded pixels, so the two files may be compressed differently.
    EXPECT_EQ(ReadPicture(shot), expected) << "screenshot at " << t;
    // The pixel density is not part of Picture and needs its own comparison.
    EXPECT_EQ(testing_support::ReadPixelsPerUnit(shot),
              testing_support::ReadPixelsPerUnit(dir / "native" / (t + ".png")))
        << "screenshot at " << t;
  }
}

std::string Truncated(std::string bytes, size_t length) { return bytes.substr(0, length); }

std::string OurPicture() { return ReadWholeFile("data/kr-z12.gif"); }

// A case's name ends up in the test's name and in its folder's name, so it must be unique and made
// of letters and digits. An empty picture or sound leaves the copied file in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebCore,
    ::testing::Values(
        Case{"OurFiles", {}, {}, ""},
        Case{"OurFilesFastAcrossMidnightWithEscape", {}, {}, "--speed 1.5 --clock 23:59:55.00 --key 13=Esc"},
        Case{"FullPatternAndStereoSound", gif_testing::Encoded(gif_testing::Pattern(320, 200, 256)),
             sound_testing::WaveFile(2, 22050, sound_testing::Ramp(30000)), "--key 30=x"},
        Case{"SmallPatternAndSlowMonoSound", gif_testing::Encoded(gif_testing::Pattern(100, 60, 16, 7)),
             sound_testing::WaveFile(1, 8000, sound_testing::Ramp(9000)), "--speed max --clock 06:30:00.25"},
        Case{"DamagedPicture", Truncated(OurPicture(), 900), {}, ""},
        Case{"SixteenBitSound", {}, sound_testing::WaveFile(1, 11025, sound_testing::Ramp(4000), 16), ""},
        Case{"NoSoundCard", {}, {}, "--no-sound-card"},
        Case{"CardElsewhere", {}, {}, "--sb-port 240 --sb-dma 3 --env BLASTER=A220"},
        Case{"ScreenshotsAsTheWindowShowsThem", {}, {}, "--screenshot-size 1600x1200"},
        Case{"ScreenshotsInTheCrtLook", {}, {}, "--look crt --screenshot-size 1440x1080"},
        Case{"FromTheRumbleToTheCredits", {}, {}, "--start-at 6.5 --stop-at credits"}),
    [](const ::testing::TestParamInfo<Case>& test) { return test.param.name; });

// The command line's answers: help, version and the one line for each bad argument.
TEST(WebCommandLine, AnswersAsTheNativeOne) {
  fs::path out = fs::temp_directory_path() / ("vorl-web-cli-" + std::to_string(::getpid()));
  fs::create_directories(out);
  // Gives the status, standard output and standard error as one tuple, so a single comparison
  // covers all three.
  auto answer = [&](const std::string& program, const std::string& args) {
    int status = std::system(
        (program + " " + args + " >" + (out / "out").string() + " 2>" + (out / "err").string()).c_str());
    // Help names the program by the path it was started with.
    std::string text =
        std::regex_replace(ReadWholeFile(out / "out"), std::regex("Usage: \\S+"), "Usage: vorl-intro");
    return std::tuple{WEXITSTATUS(status), text, ReadWholeFile(out / "err")};
  };
  // The shell splits these strings, so the quotes in --speed ' 2' hand the program a single
  // argument with a leading space.
  for (const char* args :
       {"--help", "--version", "--speed 0x10", "--speed +2", "--speed ' 2'", "--speed -1", "--speed 1e400",
        "--speed inf", "--speed nan", "--speed 2.5x", "--clock 25:00:00", "--key 1.5=Nope",
        "--screenshot -1=a.png", "--sb-port 1FF", "--dir /nowhere", "--bogus"}) {
    std::string withDir = std::string("--headless --dir data ") + args;
    EXPECT_EQ(answer(std::string(VORL_NODE) + " " + VORL_WEB_CORE, withDir), answer(VORL_BINARY, withDir))
        << args;
  }
  fs::remove_all(out);
}

// A show's folder of its own, with our files, for a test that changes them.
struct ShowFolder {
  // Clears what an earlier run may have left, and the destructor removes the folder again. Tests
  // that reuse one name in a loop depend on that: each pass starts from fresh files.
  explicit ShowFolder(const std::string& name)
      : root(fs::temp_directory_path() / ("vorl-web-" + std::to_string(::getpid()) + "-" + name)) {
    fs::remove_all(root);
    fs::create_directories(root / "dos");
    for (const auto& file : fs::directory_iterator("data")) fs::copy(file.path(), root / "dos");
  }
  ~ShowFolder() { fs::remove_all(root); }
  fs::path root;
};

// Two words, the interpreter and the script, so it must reach the shell unquoted.
const std::string kNode = std::string(VORL_NODE) + " " + VORL_WEB_CORE;

// Refused before any output is opened, as natively: every file at an output's
// path keeps its bytes.
TEST(WebCommandLine, ALineRefusedForItsMomentsLeavesEveryFileAsItWas) {
  const char* outputs[] = {"t.jsonl", "p.txt", "c.srt", "a.wav", "s.png"};
  for (const char* args :
       {"--start-at Melt", "--start-at 40", "--stop-at 0", "--start-at credits --stop-at credits",
        "--start-at 5 --screenshot 2=", "--screenshot 40="}) {
    std::vector<std::string> said;
    for (const std::string& program : {std::string(VORL_BINARY), kNode}) {
      SCOPED_TRACE(program + " " + args);
      ShowFolder folder("refused");
      // The files exist before the run, so a program that opened an output before it refused the
      // line would empty them and be caught below.
      for (const char* output : outputs) std::ofstream(folder.root / output) << "precious " << output;
      std::string line = args;
      // The screenshot's path depends on the folder of this pass, so the arguments that end in =
      // get it only here.
      if (line.ends_with("=")) line += (folder.root / "s.png").string();
      std::string command = program + " --headless --dir " + (folder.root / "dos").string() + " " + line +
                            " --timeline " + (folder.root / "t.jsonl").string() + " --trace-ports " +
                            (folder.root / "p.txt").string() + " --captions " +
                            (folder.root / "c.srt").string() + " --record-audio " +
                            (folder.root / "a.wav").string() + " 2>" + (folder.root / "err").string();
      EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 64);
      // The folder's path is replaced, so that only the wording of the message is compared.
      said.push_back(
          std::regex_replace(ReadWholeFile(folder.root / "err"), std::regex(folder.root.string()), "X"));
      for (const char* output : outputs)
        EXPECT_EQ(ReadWholeFile(folder.root / output), std::string("precious ") + output);
    }
    EXPECT_EQ(said[1], said[0]) << args;
  }
}

// With standard error or output closed, no output takes the program's lines.
TEST(WebCommandLine, ClosedStandardDescriptorsTakeNoOutput) {
  // A newly opened file takes the lowest free descriptor. With 1 or 2 closed, an output file could
  // get that number and receive the messages meant for standard output or error.
  for (const char* closed : {"2>&-", ">&- 2>&-"}) {
    SCOPED_TRACE(closed);
    ShowFolder folder("closed");
    fs::path timeline = folder.root / "t.jsonl", trace = folder.root / "p.txt";
    // The inner shell closes the descriptors for the program only; the test's own stay open.
    std::string command = "sh -c '" + kNode + " --headless --dir " + (folder.root / "dos").string() +
                          " --env BLASTER=A999 --timeline " + timeline.string() + " --trace-ports " +
                          trace.string() + " " + closed + "'";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
    std::istringstream lines(ReadWholeFile(timeline) + ReadWholeFile(trace));
    size_t count = 0;
    // Every line of both files must look like a timeline record or a port access such as "1.25 out
    // 0220 FF". A stray message matches neither.
    for (std::string line; std::getline(lines, line); ++count)
      EXPECT_TRUE(line.starts_with("{\"t\":") ||
                  std::regex_match(line, std::regex("[0-9.]+ (in|out) [0-9A-F]{4} [0-9A-F]{2}")))
          << line;
    // Empty files would pass the loop without a single check.
    EXPECT_GT(count, 20u);
  }
}

// This build has no encoder: the status says so, as the native program's does without its module.
TEST(WebCommandLine, AVideoIsRefusedAsUnavailable) {
  ShowFolder folder("video");
  std::string command = kNode + " --headless --dir " + (folder.root / "dos").string() + " --record-video " +
                        (folder.root / "v.mkv").string() + " 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 69);
  // The refusal must come before the output is created, so not even an empty file may remain.
  EXPECT_FALSE(fs::exists(folder.root / "v.mkv"));
}

// A FIFO would wait for a writer for ever: both refuse it as the show opens it.
TEST(WebInputs, AFifoOrALinkToOneIsRefusedAsTheNativeProgramRefusesIt) {
  for (const char* name : {"kr-z12.gif", "rumble.wav"}) {
    for (bool linked : {false, true}) {
      SCOPED_TRACE(std::string(name) + (linked ? " as a link" : ""));
      ShowFolder folder(linked ? "fifo-link" : "fifo");
      fs::path input = folder.root / "dos" / name;
      // mkfifo and create_symlink both fail if the path exists, so the copied file has to go
      // first.
      fs::remove(input);
      // For the linked case the FIFO lies outside the dos folder and the input's name is only a
      // link to it, so a check that looked at the link itself would not see a FIFO.
      ASSERT_EQ(::mkfifo((linked ? folder.root / "fifo" : input).c_str(), 0644), 0);
      if (linked) fs::create_symlink(folder.root / "fifo", input);
      auto run = [&](const std::string& program) {
        // A program that did wait on the FIFO would be stopped after 30 seconds with status 124,
        // which fails the test instead of hanging it.
        std::string command = "timeout 30 " + program + " --headless --dir " +
                              (folder.root / "dos").string() + " 2>" + (folder.root / "err").string();
        // Braces evaluate their items from left to right, so the program has finished before its
        // error file is read. Parentheses would not promise that order.
        return std::pair{WEXITSTATUS(std::system(command.c_str())), ReadWholeFile(folder.root / "err")};
      };
      auto native = run(VORL_BINARY);
      // The native answer is checked by itself first: if both programs failed in some other way,
      // the comparison at the end would still hold.
      EXPECT_EQ(native.first, 2);
      EXPECT_NE(native.second.find("Path/File access error"), std::string::npos) << native.second;
      EXPECT_EQ(run(kNode), native);
    }
  }
}

// Each is held in its notice of the missing sound while the signal comes, then
// let go: both end the way a SIGTERM does, with the same timeline.
TEST(WebSignals, EndTheRunAsTheNativeProgramDoes) {
  for (int signal : {SIGTERM, SIGHUP, SIGUSR1}) {
    SCOPED_TRACE(strsignal(signal));
    std::vector<std::string> timelines;
    for (const std::string& program : {std::string(VORL_BINARY), kNode}) {
      ShowFolder folder("signal");
      fs::path sound = folder.root / "dos" / "rumble.wav", timeline = folder.root / "t.jsonl";
      // The missing sound is what makes the show write its notice, and the file's return is the
      // sign the parent waits for below.
      fs::remove(sound);
      // The write end becomes the child's standard error. The pipe is already full, so a write to
      // it blocks until the parent drains it.
      auto [errRead, errWrite] = testing_support::FullPipe();
      pid_t run = ::fork();
      if (run == 0) {
        ::dup2(errWrite, 2);
        // exec puts the program in the shell's place under the same process id, so kill reaches
        // the program and not a shell around it.
        std::string command = "exec " + program + " --headless --dir " + (folder.root / "dos").string() +
                              " --timeline " + timeline.string();
        ::execl("/bin/sh", "sh", "-c", command.c_str(), nullptr);
        ::_exit(127);
      }
      ::close(errWrite);
      // The notice's file is made: the show is held in the notice's write.
      while (!fs::exists(sound)) ::usleep(1000);
      ::kill(run, signal);
      // Node hears it on its own thread between two of its tasks: time to, on a busy machine.
      ::usleep(300000);
      // Only now can the blocked write finish. Draining before the signal would let the show run
      // on, and the moment of its end would differ between runs.
      testing_support::Drain(errRead);
      int waited = 0;
      ::waitpid(run, &waited, 0);
      // The program must leave through an exit of its own; one killed outright by the signal would
      // fail here. The status is 128 plus the signal, so 143 for SIGTERM, which is 15.
      ASSERT_TRUE(WIFEXITED(waited)) << program;
      EXPECT_EQ(WEXITSTATUS(waited), 128 + signal) << program;
      timelines.push_back(ReadWholeFile(timeline));
      // The closing brace and newline belong to the search: they make the status the last field of
      // its record and keep a longer number from matching.
      EXPECT_NE(timelines.back().find("\"status\":" + std::to_string(128 + signal) + "}\n"),
                std::string::npos)
          << program << ": " << timelines.back();
    }
    // The native run comes first in the list, so this holds the web build's timeline against it
    // byte for byte.
    EXPECT_EQ(timelines[1], timelines[0]);
  }
}

}  // namespace
