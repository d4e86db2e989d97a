// Every catchable signal whose default ends a process, sent to a short video
// export at three moments of its show time: as the show starts, while the card
// plays, and once the video is whole and the program is telling so. Each run
// must end the way a SIGTERM does: every output finished and valid, the end
// record written, status 128 + N, no file but the outputs. SIGKILL at the same
// moments leaves no hidden file either.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>
#include <tuple>

#include "tests/support/capture.h"
#include "tests/support/full_pipe.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Capture;
using testing_support::Drain;
using testing_support::FullPipe;
using testing_support::ReadWholeFile;

constexpr int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                            SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                            SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
// Past the card's first block, with a screenshot the two earlier moments never reach.
constexpr const char* kStopAt = "10";
constexpr const char* kShotAt = "9.9";

enum class Moment { kStart, kSound, kFinish };
constexpr Moment kMoments[] = {Moment::kStart, Moment::kSound, Moment::kFinish};

struct Export {
  fs::path folder, video;
  int signal;
  Moment moment;
  pid_t pid = -1;
  int errRead = -1;  // the finish moment: the read end of standard error
};

std::string Lines(const fs::path& file) { return ReadWholeFile(file); }

void Launch(Export& run, const std::string& ending) {
  Moment moment = run.moment;
  fs::create_directories(run.folder);
  run.video = run.folder / ("v" + ending);
  auto [errRead, errWrite] = moment == Moment::kFinish ? FullPipe() : std::pair{-1, -1};
  std::string dos = fs::absolute("data").string(), folder = run.folder.string();
  run.pid = ::fork();
  if (run.pid == 0) {
    int err = errWrite >= 0 ? errWrite : ::open((folder + "/err").c_str(), O_WRONLY | O_CREAT, 0644);
    ::dup2(err, 2);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    std::vector<std::string> args{VORL_BINARY,      "--headless",
                                  "--dir",          dos,
                                  "--video-size",   "320x240",
                                  "--record-video", run.video.string(),
                                  "--timeline",     folder + "/t.jsonl",
                                  "--record-audio", folder + "/a.wav",
                                  "--trace-ports",  folder + "/p.txt",
                                  "--stop-at",      kStopAt,
                                  "--screenshot",   std::string(kShotAt) + "=" + folder + "/s.png"};
    if (ending == ".mp4") args.insert(args.end(), {"--video-fps", "10"});
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(VORL_BINARY, argv.data());
    ::_exit(127);
  }
  if (errWrite >= 0) ::close(errWrite);
  run.errRead = errRead;
}

// The moments are show times the run has told of, never wall-clock waits.
void AwaitMoment(const Export& run) {
  Moment moment = run.moment;
  // A sanitized build on a busy machine takes its time over the whole video.
  for (int waited = 0; waited < 480000; ++waited) {
    bool reached = moment == Moment::kFinish ? fs::exists(run.video)
                   : moment == Moment::kStart
                       ? !Lines(run.folder / "t.jsonl").empty()
                       : Lines(run.folder / "t.jsonl").find("\"block\"") != std::string::npos;
    if (reached) return;
    ::usleep(500);
  }
  ADD_FAILURE() << "the moment never came: " << run.folder;
}

std::set<std::string> Left(const Export& run) {
  std::set<std::string> left;
  for (const auto& file : fs::directory_iterator(run.folder)) left.insert(file.path().filename().string());
  return left;
}

// The video claims no more than the run showed: its length and its chapters
// end where the run ended, whatever stopped it.
void ExpectEndsWithTheRun(const fs::path& video, double runEnd) {
  std::istringstream probe(Capture(
      "ffprobe -v error -show_entries format=duration:chapter=end_time -of csv=p=0 " + video.string()));
  std::vector<double> ends;
  for (std::string line; std::getline(probe, line);)
    if (!line.empty()) ends.push_back(std::stod(line));
  ASSERT_FALSE(ends.empty());
  for (double at : ends) EXPECT_LE(at, runEnd + 0.11) << video;  // up to a frame of the 10 fps form
}

void Check(Export& run) {
  SCOPED_TRACE(std::string(strsignal(run.signal)) + " in " + run.folder.string());
  if (run.errRead >= 0) {
    Drain(run.errRead);
    run.errRead = -2;
  }
  int waited = 0;
  ::waitpid(run.pid, &waited, 0);
  ASSERT_TRUE(WIFEXITED(waited)) << "ended by the signal itself";
  std::string status = std::to_string(128 + run.signal);
  EXPECT_EQ(std::to_string(WEXITSTATUS(waited)), status);
  std::string timeline = Lines(run.folder / "t.jsonl");
  auto end = timeline.rfind("{\"t\"");
  ASSERT_NE(end, std::string::npos);
  EXPECT_NE(timeline.find("\"event\":\"end\","), std::string::npos);
  EXPECT_NE(timeline.substr(end).find("\"status\":" + status + "}\n"), std::string::npos)
      << timeline.substr(end);
  ExpectEndsWithTheRun(run.video, std::stod(timeline.substr(end + 5)));
  auto samples = static_cast<long>(fs::file_size(run.folder / "a.wav")) - 44;
  EXPECT_EQ(Capture("sox --i -s " + (run.folder / "a.wav").string()), std::to_string(samples) + "\n");
  std::string trace = Lines(run.folder / "p.txt");
  EXPECT_TRUE(trace.empty() || trace.ends_with("\n"));
  std::set<std::string> made{"a.wav", "p.txt", "t.jsonl", run.video.filename().string()};
  if (run.moment == Moment::kFinish) {
    made.insert("s.png");
  } else {
    made.insert("err");
    // The screenshot's moment never came: no picture of the end stands for it.
    EXPECT_NE(Lines(run.folder / "err").find("s.png': not written: the run ended at"), std::string::npos)
        << Lines(run.folder / "err");
  }
  EXPECT_EQ(Left(run), made) << "nothing else is left";
}

// ffmpeg decodes every video, all at once, and says nothing.
void DecodeEach(const std::vector<Export>& runs) {
  std::string command;
  for (const Export& run : runs)
    command += "(ffmpeg -nostdin -v error -i " + run.video.string() + " -f null - 2>&1 || echo " +
               run.video.string() + " failed) & ";
  EXPECT_EQ(Capture(command + "wait"), "");
}

std::string Named(int signal) { return sigabbrev_np(signal); }

class SignalDuringExport : public ::testing::TestWithParam<std::tuple<std::string, int>> {
 protected:
  void SetUp() override {
    auto [form, signal] = GetParam();
    root = fs::temp_directory_path() /
           ("vorl-signals-" + std::to_string(::getpid()) + form + "-" + std::to_string(signal));
    fs::remove_all(root);
    for (Moment moment : kMoments)
      runs.push_back({root / std::to_string(static_cast<int>(moment)), {}, signal, moment});
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root;
  std::vector<Export> runs;
};

TEST_P(SignalDuringExport, AtEachMomentItEndsTheRunAsSigtermDoes) {
  auto [form, signal] = GetParam();
  for (Export& run : runs) {
    Launch(run, form);
    AwaitMoment(run);
    ::kill(run.pid, run.signal);
  }
  for (Export& run : runs) Check(run);
  DecodeEach(runs);
}

INSTANTIATE_TEST_SUITE_P(Forms, SignalDuringExport,
                         ::testing::Combine(::testing::Values(".mkv", ".mp4"), ::testing::ValuesIn(kSignals)),
                         [](const auto& test) {
                           return std::get<0>(test.param).substr(1) + "_" + Named(std::get<1>(test.param));
                         });

// A kill that cannot be caught still leaves no hidden file: a whole file has
// no name until it is whole.
class KillDuringExport : public SignalDuringExport {};

TEST_P(KillDuringExport, AtEachMomentLeavesNoHiddenFile) {
  auto [form, signal] = GetParam();
  for (Export& run : runs) {
    Launch(run, form);
    AwaitMoment(run);
    ::kill(run.pid, SIGKILL);
    if (run.errRead >= 0) ::close(run.errRead);
    int waited = 0;
    ::waitpid(run.pid, &waited, 0);
    EXPECT_TRUE(WIFSIGNALED(waited) && WTERMSIG(waited) == SIGKILL);
    for (const std::string& name : Left(run)) EXPECT_NE(name[0], '.') << name << " in " << run.folder;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, KillDuringExport,
                         ::testing::Combine(::testing::Values(".mkv", ".mp4"), ::testing::Values(SIGKILL)),
                         [](const auto& test) { return std::get<0>(test.param).substr(1); });

}  // namespace
