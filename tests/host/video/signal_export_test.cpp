// Every terminating signal the program catches, sent to a video export at three
// moments: as the show starts, while the card plays, and once the video is whole
// and the program is telling so. Each run must end the way a SIGTERM does: every
// output finished and valid, the end record written, status 128 + N.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>

#include "tests/support/capture.h"
#include "tests/support/full_pipe.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Capture;
using testing_support::Drain;
using testing_support::FullPipe;
using testing_support::ReadWholeFile;

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ};

enum class Moment { kStart, kSound, kFinish };

struct Export {
  fs::path folder, video;
  int signal;
  pid_t pid = -1;
  int errRead = -1;  // the finish moment: the read end of standard error
};

std::string Lines(const fs::path& file) { return ReadWholeFile(file); }

void Launch(Export& run, Moment moment, const std::string& ending) {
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
    std::vector<std::string> args{VORL_BINARY,     "--headless",        "--dir",          dos,
                                  "--video-size",  "320x240",           "--record-video", run.video.string(),
                                  "--timeline",    folder + "/t.jsonl", "--record-audio", folder + "/a.wav",
                                  "--trace-ports", folder + "/p.txt"};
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

void AwaitMoment(const Export& run, Moment moment) {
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
  std::set<std::string> left;
  for (const auto& file : fs::directory_iterator(run.folder)) left.insert(file.path().filename().string());
  std::set<std::string> made{"a.wav", "p.txt", "t.jsonl", run.video.filename().string()};
  if (run.errRead == -1) made.insert("err");
  EXPECT_EQ(left, made) << "nothing else is left";
}

// ffmpeg decodes every video, all at once, and says nothing.
void DecodeEach(const std::vector<Export>& runs) {
  std::string command;
  for (const Export& run : runs)
    command += "(ffmpeg -nostdin -v error -i " + run.video.string() + " -f null - 2>&1 || echo " +
               run.video.string() + " failed) & ";
  EXPECT_EQ(Capture(command + "wait"), "");
}

class SignalDuringExport : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vorl-signals-" + std::to_string(::getpid()) + GetParam());
    fs::remove_all(root);
  }
  void TearDown() override { fs::remove_all(root); }

  std::vector<Export> Runs(const std::string& moment) {
    std::vector<Export> runs;
    for (int signal : kSignals) runs.push_back({root / (moment + "-" + std::to_string(signal)), {}, signal});
    return runs;
  }
  fs::path root;
};

TEST_P(SignalDuringExport, AtTheStartAndWhileTheCardPlaysEachOneIsCaught) {
  for (auto [moment, name] : {std::pair{Moment::kStart, "start"}, std::pair{Moment::kSound, "sound"}}) {
    auto runs = Runs(name);
    for (Export& run : runs) {
      Launch(run, moment, GetParam());
      AwaitMoment(run, moment);
      ::kill(run.pid, run.signal);
    }
    for (Export& run : runs) Check(run);
    DecodeEach(runs);
  }
}

// The last moment: the video is whole, and the program waits to say so.
TEST_P(SignalDuringExport, AfterTheVideoIsWrittenEachOneIsStillReported) {
  auto runs = Runs("finish");
  for (Export& run : runs) Launch(run, Moment::kFinish, GetParam());
  for (Export& run : runs) {
    AwaitMoment(run, Moment::kFinish);
    ::kill(run.pid, run.signal);
  }
  for (Export& run : runs) Check(run);
  DecodeEach(runs);
}

INSTANTIATE_TEST_SUITE_P(Forms, SignalDuringExport, ::testing::Values(".mkv", ".mp4"),
                         [](const auto& form) { return form.param.substr(1); });

}  // namespace
