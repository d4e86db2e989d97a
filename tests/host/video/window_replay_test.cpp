// A window's recording made headless, its viewer stood in for by the inputs a
// window keeps: --verify finds it exact however the window fell behind and
// whoever ended the show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "host/cli/command_line.h"
#include "host/output/show_output.h"
#include "host/session/quiet_marks.h"
#include "host/video/video_export.h"
#include "host/video/video_verify.h"
#include "host/video/window_inputs.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using machine::Nanos;
using std::chrono::milliseconds;

// Text and 256-colour modes only: every boundary a whole number of periods from 0.
const Nanos kPeriod{std::llround(1e9 / 70.086)};

Options Parsed(const std::vector<std::string>& words) {
  std::vector<const char*> argv = {"vorl-intro"};
  for (const auto& word : words) argv.push_back(word.c_str());
  return std::get<Options>(ParseCommandLine(static_cast<int>(argv.size()), argv.data()));
}

// Without its files the show stops at the sound's message, a few seconds in.
class WindowRecording : public testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "dos");
    end_ = QuietShowMarks(Parsed({"--dir", (dir_ / "dos").string()})).length;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The boundary `frames` before the one at or before the show's own end.
  Nanos BeforeTheEnd(int64_t frames) const { return kPeriod * (end_ / kPeriod - frames); }

  // Records the show as a window would have, given `viewer`, and verifies the file.
  int RecordedAndVerified(const WindowInputs& viewer) const {
    fs::path video = dir_ / "window.mkv", dos = dir_ / "dos";
    Options options = Parsed({"--dir", dos.string(), "--clock", "12:00:00", "--record-video", video.string(),
                              "--video-size", "640x480"});
    {
      ShowOutput output(options, HostKind::kWindow, nullptr);
      WindowReplay window(output, viewer);
      output.AddSink(window);
      RunShowRecording(options, output, {}, false);
    }
    return VerifyVideo(Parsed({"--verify", video.string(), "--dir", dos.string()}), nullptr);
  }

  fs::path dir_ = fs::temp_directory_path() / ("vorl-window-replay-" + std::to_string(::getpid()));
  Nanos end_{0};
};

WindowInputs::Given PulledUp(Nanos boundary, milliseconds by) { return {boundary, boundary + by}; }

TEST_F(WindowRecording, ThatFellBehindAndEndedByItselfIsExact) {
  EXPECT_EQ(RecordedAndVerified(
                {{PulledUp(kPeriod * 20, milliseconds(30)), PulledUp(kPeriod * 100, milliseconds(80))},
                 std::nullopt}),
            0);
}

// The show ends on its own at the show time the window has just pulled it up to:
// that end is the program's, not the viewer's, and comes round again by itself.
TEST_F(WindowRecording, PulledUpOverItsOwnEndIsExact) {
  for (int64_t before : {0, 1})
    EXPECT_EQ(RecordedAndVerified({{PulledUp(BeforeTheEnd(before), milliseconds(20))}, std::nullopt}), 0)
        << before << " frames before the end";
}

TEST_F(WindowRecording, ClosedJustAfterItFellBehindIsExact) {
  Nanos closed = kPeriod * 60;
  EXPECT_EQ(RecordedAndVerified(
                {{PulledUp(kPeriod * 20, milliseconds(30)), PulledUp(closed, milliseconds(3))}, closed}),
            0);
  EXPECT_EQ(RecordedAndVerified({{PulledUp(kPeriod * 20, milliseconds(30))}, closed}), 0);
}

}  // namespace
}  // namespace host
