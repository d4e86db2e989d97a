// WAV files that sox makes, played through PlayWave on a booted machine; the
// card's output must be the files' sample bytes, at the time constant's rate.
#include <gtest/gtest.h>

#include <cmath>

#include "host/session/show_session.h"
#include "platform/system.h"
#include "sound/dma_playback.h"
#include "tests/sound/sound_support.h"
#include "tests/support/booted_machine.h"
#include "tests/support/capture.h"

namespace {

using testing_support::Capture;

using namespace sound_testing;
using testing_support::BootedMachine;
using testing_support::EndOf;

// The command's error output joins its standard output, and WEXITSTATUS takes the exit code out of
// the wait status that std::system returns, so a successful command gives 0.
int Shell(const std::string& command) { return WEXITSTATUS(std::system((command + " 2>&1").c_str())); }

struct SoxCase {
  int rate;
  int channels;
  // Sets the byte rate, 1,000,000 / (256 - timeConstant), shared by the channels. For 22050 Hz
  // stereo, 1,000,000 / 44,100 is about 22.7, so the nearest constant is 256 - 23 = 233.
  int timeConstant;
};

// GoogleTest prints the parameter with this when a case fails.
std::ostream& operator<<(std::ostream& out, const SoxCase& c) {
  return out << c.rate << " Hz x " << c.channels;
}

class SoxPlayback : public ::testing::TestWithParam<SoxCase> {
 protected:
  // A 0.9 s sweep made by sox; its sample bytes as sox reads them back.
  std::string MakeFile(const SoxCase& c, const std::string& name, int bits = 8) {
    // The two channels of a stereo file carry different tones, so swapped or merged channels would
    // change the bytes.
    std::string synth = c.channels == 2 ? "sine 300-2000 sine 700" : "sine 300-2000";
    std::string file = (dir.path / name).string();
    // EXPECT, not ASSERT, because GoogleTest's ASSERT macros need a function that returns void.
    // The caller's size check stops the test if no file was made.
    EXPECT_EQ(Shell("sox -R -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -b " +
                    std::to_string(bits) + (bits == 8 ? " -e unsigned-integer " : " ") + file +
                    " synth 0.9 " + synth),
              0);
    // Raw output drops the WAV header, so the expected bytes do not depend on the header reader of
    // the program under test.
    return Capture("sox " + file + " -t raw -");
  }
  TestDir dir;
};

TEST_P(SoxPlayback, CardPlaysExactlyTheDataBytesAtTheTimeConstantsRate) {
  const SoxCase& c = GetParam();
  std::string samples = MakeFile(c, "SOX.WAV");
  // One byte per sample and channel: 22050 Hz stereo gives 19,845 frames and 39,690 bytes. At
  // 11025 Hz the count is 9922.5, which lround takes up to 9923.
  ASSERT_EQ(samples.size(), static_cast<size_t>(std::lround(0.9 * c.rate)) * c.channels);

  BootedMachine pc{{}, {dir.path, {{"BLASTER", Blaster()}}}};
  Recording recording;
  pc->soundCard->AddSink(recording);
  // Read after booting, so the machine time spent there does not count as playing time.
  machine::Nanos begin = pc->clock.Now();
  PlayWave("SOX.WAV");
  double taken = machine::ToSeconds(pc->clock.Now() - begin);

  EXPECT_TRUE(SameBytes(recording.Text(), samples));
  // Stops the test here on failure, since the next checks index formats[0].
  ASSERT_EQ(recording.formats.size(), 1u);
  double byteRate = 1e6 / (256 - c.timeConstant);
  EXPECT_DOUBLE_EQ(recording.formats[0].frameRate, byteRate / c.channels);
  EXPECT_EQ(recording.formats[0].channels, c.channels);
  // Samples follow one another at the byte rate and never overlap; the sound
  // lasts its own length, plus a little for the reset and between blocks.
  machine::Nanos period = std::chrono::microseconds(256 - c.timeConstant);
  for (size_t i = 1; i < recording.runs.size(); ++i) {
    const auto& before = recording.runs[i - 1];
    // A run may start late but not before the previous one has had a full period for each byte.
    EXPECT_GE(recording.runs[i].at, before.at + period * static_cast<int64_t>(before.length)) << i;
  }
  double soundSeconds = static_cast<double>(samples.size()) / byteRate;
  EXPECT_GE(taken, soundSeconds);
  EXPECT_LT(taken, soundSeconds + 0.25);
}

INSTANTIATE_TEST_SUITE_P(Rates, SoxPlayback,
                         ::testing::Values(SoxCase{8000, 1, 131}, SoxCase{11025, 1, 165},
                                           SoxCase{16000, 1, 194}, SoxCase{22000, 1, 211},
                                           SoxCase{22050, 1, 211}, SoxCase{44100, 1, 233},
                                           SoxCase{8000, 2, 194}, SoxCase{11025, 2, 211},
                                           SoxCase{16000, 2, 225}, SoxCase{22000, 2, 233},
                                           SoxCase{22050, 2, 233}, SoxCase{44100, 2, 245}));

// TEST_F gives this test no parameter, so it must not call GetParam(). MakeFile ignores the time
// constant, hence the 0.
TEST_F(SoxPlayback, SixteenBitFilesAreRefusedBeforeAnythingPlays) {
  for (int channels : {1, 2}) {
    MakeFile({22050, channels, 0}, "SIXTEEN.WAV", 16);
    BootedMachine pc{{}, {dir.path, {{"BLASTER", Blaster()}}}};
    Recording recording;
    pc->soundCard->AddSink(recording);
    // Had PlayWave returned normally, EndOf would give an empty message and the next check would
    // fail.
    auto end = EndOf([] { PlayWave("SIXTEEN.WAV"); });
    EXPECT_EQ(end.message, "Bad Wave File Format") << channels;
    EXPECT_TRUE(recording.bytes.empty()) << channels;
  }
}

TEST(SoxPlaybackRecording, RecordAudioWritesWhatTheCardPlayedAsAWavThatSoxReads) {
  TestDir dir;
  std::string file = (dir.path / "SOX.WAV").string();
  ASSERT_EQ(
      Shell("sox -R -n -r 22050 -c 2 -b 8 -e unsigned-integer " + file + " synth 1.2 sine 200-900 sine 400"),
      0);
  std::string samples = Capture("sox " + file + " -t raw -");
  fs::path recorded = dir.path / "played.wav";
  {
    host::Options options;
    options.dir = dir.path;
    options.recordAudio = recorded;
    // The inner block destroys the session before sox opens the recording.
    host::ShowSession session(options, host::HostKind::kHeadless, nullptr);
    PlayWave("SOX.WAV");
  }
  EXPECT_EQ(Capture("sox --i -r " + recorded.string()), "21739\n");  // 1,000,000 / (256 - 233) / 2
  EXPECT_EQ(Capture("sox --i -c " + recorded.string()), "2\n");
  EXPECT_EQ(Capture("sox --i -b " + recorded.string()), "8\n");
  // The recording's rate differs from the source's 22050 Hz, but raw output does not resample, so
  // the bytes can be compared directly.
  EXPECT_TRUE(SameBytes(Capture("sox " + recorded.string() + " -t raw -"), samples));
}

}  // namespace
