/*
 * Plays WAV files through an emulated sound card and compares three views of the result: the port
 * accesses, the bytes the card heard and the block events on the timeline. Boot builds the
 * machine, hangs the recording on its card and starts the port log; Play then writes the file into
 * the machine's directory and runs PlayWave, handing back the program's end if there was one. Boot
 * has to come first, since it makes the machine and the log that the helpers read. The expected
 * values cover the DMA controllers, the DSP commands, the mixer and the way the data is cut into
 * blocks.
 */
#include "sound/dma_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

#include "platform/timeline.h"
#include "sound/blaster.h"
#include "tests/sound/sound_support.h"
#include "tests/support/booted_machine.h"

namespace {

using namespace sound_testing;
using machine::ToSeconds;
using testing_support::BootedMachine;
using testing_support::EndOf;
using testing_support::FastMachine;
using Lines = std::vector<std::string>;

// A machine with the default card (220h, IRQ 7, DMA 1) unless told otherwise,
// its port accesses and what the card played.
class Playback : public ::testing::Test {
 protected:
  // Can be called again within a test for a fresh machine and log. The recording is not emptied
  // here, so a test that compares its bytes after several boots clears it first.
  void Boot(std::map<std::string, std::string> env = {{"BLASTER", Blaster()}},
            machine::MachineConfig config = FastMachine()) {
    log.reset();
    pc = std::make_unique<BootedMachine>(config, platform::DosSettings{dir.path, std::move(env)});
    if ((*pc)->soundCard) (*pc)->soundCard->AddSink(recording);
    // Comes after the machine is built, so the accesses made while booting are not in the log.
    log.emplace(**pc);
  }
  // Empty when PlayWave returns normally. Any exception other than ProgramEnded passes through and
  // fails the test.
  std::optional<ProgramEnded> Play(const std::string& bytes) {
    dir.Put("SOUND.WAV", bytes);
    try {
      PlayWave("SOUND.WAV");
    } catch (const ProgramEnded& end) {
      return end;
    }
    return std::nullopt;
  }
  // Every byte written to the DSP, in order.
  std::vector<int> DspBytes() const {
    // Looks at port 22Ch, the write port of a card at 220h. The prefix is 8 characters long, so
    // "out 22C D1" leaves "D1", read as hex 209.
    std::vector<int> bytes;
    for (const auto& line : log->Outs())
      if (line.starts_with("out 22C ")) bytes.push_back(std::stoi(line.substr(8), nullptr, 16));
    return bytes;
  }
  size_t CountOf(const std::string& line) const { return std::ranges::count(log->lines, line); }

  TestDir dir;
  std::unique_ptr<BootedMachine> pc;
  Recording recording;
  std::optional<PortLog> log;
};

TEST_F(Playback, ProgramsChannelOneAtItsWorkedAddress) {
  Boot();
  basePort = 0x220;
  dmaChannel = 1;
  // Pushes the block to offset A3F0h, so that the two address bytes and the page all differ from
  // zero and a swapped or dropped one shows.
  DataBuffer padding(std::string(0xA3F0, '\0'));
  DataBuffer block(Ramp(7053));
  ASSERT_EQ(DataSegment() * 16 + block.Offset(), 0x2A3F0u);
  WriteDsp(0xD1);
  // Drops the traffic of the speaker command, so the log starts with the block itself.
  log->lines.clear();
  PlayDmaBlock(block, 7053, 11025, 11025, 1, 1);

  // The address 2A3F0h goes out as F0, A3 and page 02. Both the controller and the DSP take the
  // length less one: 7053 - 1 = 1B8Ch, sent as 8C, then 1B. The time constant is 256 - 1000000 /
  // 11025 = 165.3, rounded to A5h.
  EXPECT_EQ(log->Outs(),
            (Lines{"out 0A 05", "out 0C 00", "out 0B 49", "out 02 F0", "out 02 A3", "out 83 02", "out 03 8C",
                   "out 03 1B", "out 0A 01", "out 22C 40", "out 22C A5", "out 224 00", "out 225 00",
                   "out 224 22", "out 225 FF", "out 22C 14", "out 22C 8C", "out 22C 1B"}));
  // After the last write: one status read dropped, reads until bit 02h, the acknowledge.
  auto last = std::ranges::find(log->lines, "out 22C 1B");
  Lines after(last + 1, log->lines.end());
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after.front(), "in 08 00");
  EXPECT_EQ(after[after.size() - 2], "in 08 02");
  EXPECT_EQ(after.back(), "in 22E 7F");
  for (size_t i = 1; i + 2 < after.size(); ++i) EXPECT_EQ(after[i], "in 08 00") << i;
  EXPECT_TRUE(SameBytes(recording.Text(), Ramp(7053)));
}

TEST_F(Playback, ProgramsChannelFiveOnTheSecondControllerWhichMovesWords) {
  machine::MachineConfig config = FastMachine();
  // The card's channel and the one in BLASTER have to agree, or the transfer would never finish.
  config.soundCard->dmaChannel = 5;
  Boot({{"BLASTER", Blaster(0x220, 5)}}, config);
  std::string samples = Ramp(3000);
  EXPECT_FALSE(Play(WaveFile(1, 11025, samples)));

  Lines outs = log->Outs();
  auto mask = std::ranges::find(outs, "out D4 05");
  ASSERT_NE(mask, outs.end());
  // The second controller numbers channel 5 as its channel 1, hence 05h to mask it and 01h to open
  // it. The count is 3000 - 1 = 0BB7h, but here it counts words, so the transfer runs over 6000
  // bytes of memory.
  EXPECT_EQ(Lines(mask, mask + 9), (Lines{"out D4 05", "out D8 00", "out D6 49", "out C4 00", "out C4 00",
                                          "out 8B 02", "out C6 B7", "out C6 0B", "out D4 01"}));
  EXPECT_EQ(CountOf("in D0 02"), 1u);
  // The card hears the low byte of each word, from twice the buffer's offset on:
  // every other sample, then the memory past the buffer.
  ASSERT_EQ(recording.bytes.size(), samples.size());
  // With 3000 samples, i = 1499 hears sample 2998; from i = 1500 on the words lie past the buffer
  // and read as zero.
  for (size_t i = 0; i < samples.size(); ++i)
    ASSERT_EQ(recording.bytes[i], 2 * i < samples.size() ? static_cast<uint8_t>(samples[2 * i]) : 0) << i;
}

TEST_F(Playback, SplitsTheDataIntoBlocksOfAtMost7053Bytes) {
  struct Split {
    int dataSize;
    Lines countWrites;
  };
  // The count is the block's length less one, so the single byte left over from 7054 is written as
  // 00 00. For 20000 the last block is 20000 - 2 * 7053 = 5894 bytes, and 5893 = 1705h.
  const Split splits[] = {
      {7053, {"out 03 8C", "out 03 1B"}},
      {7054, {"out 03 8C", "out 03 1B", "out 03 00", "out 03 00"}},
      {20000, {"out 03 8C", "out 03 1B", "out 03 8C", "out 03 1B", "out 03 05", "out 03 17"}},
  };
  for (const auto& split : splits) {
    Lines events;
    recording = {};
    Boot();
    // Belongs to the listeners of the machine just booted, so it is made after Boot and ends with
    // the turn, before the next Boot replaces that machine.
    timeline::Listening listening(*pc->listeners, [&events](const timeline::Entry& entry) {
      std::string line = timeline::JsonLine(entry);
      // Cuts off the time in front, which the test does not predict; the last event for 20000
      // bytes becomes ,"n":3,"length":5894}.
      if (line.find("\"block\"") != std::string::npos) events.push_back(line.substr(line.find(",\"n\"")));
    });
    std::string samples = Ramp(static_cast<size_t>(split.dataSize));
    EXPECT_FALSE(Play(WaveFile(1, 11025, samples)));

    Lines counts;
    for (const auto& line : log->Outs())
      if (line.starts_with("out 03 ")) counts.push_back(line);
    EXPECT_EQ(counts, split.countWrites) << split.dataSize;
    EXPECT_EQ(events.size(), split.countWrites.size() / 2) << split.dataSize;
    EXPECT_EQ(events.back(), ",\"n\":" + std::to_string(events.size()) + ",\"length\":" +
                                 std::to_string(split.dataSize - 7053 * static_cast<int>(events.size() - 1)) +
                                 "}")
        << split.dataSize;
    EXPECT_TRUE(SameBytes(recording.Text(), samples)) << split.dataSize;
    // The rate and the mixer for the first block only; one end of interrupt, after the last.
    EXPECT_EQ(CountOf("out 22C 40"), 1u);
    EXPECT_EQ(CountOf("out 224 00"), 1u);
    EXPECT_EQ(CountOf("out 20 20"), 1u);
    Lines outs = log->Outs();
    EXPECT_EQ(Lines(outs.end() - 2, outs.end()), (Lines{"out 20 20", "out 22C D3"})) << split.dataSize;
    // The log ends with the acknowledge, the end of interrupt, one DSP status read and D3, so the
    // fourth line from the end is the acknowledge of the last block.
    EXPECT_EQ(log->lines[log->lines.size() - 4], "in 22E 7F") << split.dataSize;
  }
}

// A last block of a few bytes ends soon after its output command: the status read
// that clears the old terminal count must not take the new one with it.
TEST_F(Playback, EveryDataSizePlaysByteExactWithItsBlockLengths) {
  // Tiny files, then sizes just below, at and just above one, two and three full blocks: 7053,
  // 14106 and 21159.
  const int sizes[] = {1, 2, 3, 7052, 7053, 7054, 7055, 14105, 14106, 14107, 14108, 21158, 21159, 21160};
  struct Output {
    const char* name;
    int channels, sampleRate;
    machine::SpeedModel speed;
  };
  const Output outputs[] = {{"normal", 1, 11025, machine::SpeedModel::Period()},
                            {"high-speed", 1, 22050, machine::SpeedModel::Period()},
                            {"normal, fastest machine", 1, 8000, machine::SpeedModel::Fastest()},
                            {"high-speed stereo, fastest machine", 2, 22050, machine::SpeedModel::Fastest()}};
  for (const auto& output : outputs) {
    for (int size : sizes) {
      std::vector<int> lengths;
      recording = {};
      Boot({{"BLASTER", Blaster()}}, {12 * 3600, output.speed});
      timeline::Listening listening(*pc->listeners, [&lengths](const timeline::Entry& entry) {
        std::string line = timeline::JsonLine(entry);
        auto at = line.find("\"length\":");
        if (line.find("\"block\"") != std::string::npos) lengths.push_back(std::stoi(line.substr(at + 9)));
      });
      std::string samples = Ramp(static_cast<size_t>(size));
      auto end = Play(WaveFile(output.channels, output.sampleRate, samples));

      // The message is read only when the check fails, and then end holds a value.
      EXPECT_FALSE(end) << output.name << ", " << size << ": " << end->message;
      EXPECT_TRUE(SameBytes(recording.Text(), samples)) << output.name << ", " << size;
      // 14107 gives 7053, 7053, 1. An exact multiple such as 14106 adds no remainder, so an empty
      // last block would show as a difference.
      std::vector<int> expected(static_cast<size_t>(size / 7053), 7053);
      if (size % 7053) expected.push_back(size % 7053);
      EXPECT_EQ(lengths, expected) << output.name << ", " << size;
    }
  }
}

TEST_F(Playback, ChoosesTheTimeConstantAndOutputModeFromTheHeader) {
  struct Mode {
    int channels, sampleRate, byteRate, timeConstant;
    bool highSpeed;
  };
  // The constant is 256 - 1000000 / (rate * channels), rounded half to even: 16000 gives 193.5 and
  // so 194. The rates 3899 and 1999999 are the ends of what fits a byte, giving 0 and 255. High
  // speed depends on the header's byte rate being above 22000, not on the sample rate, as the rows
  // with 30000 and 22000 show.
  const Mode modes[] = {
      {1, 11025, 11025, 0xA5, false}, {1, 22050, 22050, 0xD3, true},     {1, 22000, 22000, 0xD3, false},
      {2, 11025, 22050, 0xD3, true},  {2, 22050, 44100, 0xE9, true},     {1, 16000, 16000, 194, false},
      {1, 8000, 8000, 0x83, false},   {1, 11025, 30000, 0xA5, true},     {1, 44100, 22000, 0xE9, false},
      {1, 3899, 3899, 0x00, false},   {1, 1999999, 1999999, 0xFF, true},
  };
  for (const auto& mode : modes) {
    Boot();
    std::string header = WaveFile(mode.channels, mode.sampleRate, Ramp(100));
    // The byte rate stands at offset 28 of the header; it is replaced so that it can disagree with
    // the sample rate.
    header.replace(28, 4, Le32(mode.byteRate));
    EXPECT_FALSE(Play(header));
    std::vector<int> expected = {0xD1, 0x40, mode.timeConstant};
    // The length less one, 99, follows 14h directly in normal mode. In high-speed mode 48h sets it
    // first and 91h starts the output.
    if (mode.highSpeed)
      expected.insert(expected.end(), {0x48, 99, 0, 0x91, 0xD3});
    else
      expected.insert(expected.end(), {0x14, 99, 0, 0xD3});
    EXPECT_EQ(DspBytes(), expected) << mode.sampleRate << " x " << mode.channels;
    EXPECT_EQ(CountOf("out 224 0E"), mode.channels == 2 ? 1u : 0u) << mode.sampleRate;
    EXPECT_EQ(CountOf("out 225 22"), mode.channels == 2 ? 1u : 0u) << mode.sampleRate;
    EXPECT_EQ(recording.formats.back().channels, mode.channels);
  }
}

TEST_F(Playback, EachFailureEndsWithItsMessageBeforeAnythingPlays) {
  struct Failure {
    std::string what;
    std::map<std::string, std::string> env;
    bool card;
    std::string file;
    std::string message;
  };
  std::string good = WaveFile(1, 11025, Ramp(100));
  auto withRate = [](int channels, int sampleRate) { return WaveFile(channels, sampleRate, Ramp(100)); };
  // The rates lie just outside the range: 3898 gives a time constant of -0.54, rounded to -1, and
  // 2 * 1000000 gives 255.5, rounded to 256. In the last row 4 * 2^30 is 2^32, which would wrap to
  // 0 in 32 bits.
  const Failure failures[] = {
      {"channel 8", {{"BLASTER", "A220 D8"}}, true, good, "Bad DMA Channel specified!"},
      {"port 0CBh", {{"BLASTER", "ACB D1"}}, true, good, "No Port Base Address Given!"},
      {"no BLASTER", {}, true, good, "No BLASTER Environment Variable Set!"},
      {"empty BLASTER", {{"BLASTER", ""}}, true, good, "No BLASTER Environment Variable Set!"},
      {"no card", {{"BLASTER", Blaster()}}, false, good, "SoundBlaster Card Would Not Reset!"},
      {"card elsewhere", {{"BLASTER", Blaster(0x240)}}, true, good, "SoundBlaster Card Would Not Reset!"},
      {"minus port", {{"BLASTER", "A-22 D1"}}, true, good, "SoundBlaster Card Would Not Reset!"},
      {"not a WAV file", {{"BLASTER", Blaster()}}, true, "GIF87a", "Bad Wave File Format"},
      {"empty file", {{"BLASTER", Blaster()}}, true, "", "Bad Wave File Format"},
      {"rate below 3899", {{"BLASTER", Blaster()}}, true, withRate(1, 3898), "Bad Wave File Format"},
      {"rate above 1999999", {{"BLASTER", Blaster()}}, true, withRate(2, 1000000), "Bad Wave File Format"},
      {"no channels", {{"BLASTER", Blaster()}}, true, withRate(0, 11025), "Bad Wave File Format"},
      {"negative channels", {{"BLASTER", Blaster()}}, true, withRate(-1, 11025), "Bad Wave File Format"},
      {"rate 0", {{"BLASTER", Blaster()}}, true, withRate(1, 0), "Bad Wave File Format"},
      {"rate x channels past 32 bits",
       {{"BLASTER", Blaster()}},
       true,
       withRate(4, 1 << 30),
       "Bad Wave File Format"},
  };
  for (const auto& failure : failures) {
    machine::MachineConfig config = FastMachine();
    if (!failure.card) config.soundCard.reset();
    recording = {};
    Boot(failure.env, config);
    auto end = Play(failure.file);
    ASSERT_TRUE(end) << failure.what;
    EXPECT_EQ(end->message, failure.message) << failure.what;
    EXPECT_EQ(end->HostStatus(), 1) << failure.what;
    // Not even the speaker command D1 may go out, so the settings, the card and the file's header
    // are checked before it.
    EXPECT_EQ(DspBytes(), std::vector<int>{}) << failure.what;
    EXPECT_TRUE(recording.bytes.empty()) << failure.what;
  }
}

TEST_F(Playback, EmptyOrNegativeDataSizeTurnsTheSpeakerOnAndOffAndPlaysNoBlock) {
  for (int dataSize : {0, -5}) {
    Boot();
    std::string file = WaveFile(1, 11025, Ramp(100));
    // Offset 40 holds the data size; the 100 samples stay in the file, so it is the header's size
    // that decides.
    file.replace(40, 4, Le32(dataSize));
    EXPECT_FALSE(Play(file)) << dataSize;
    EXPECT_EQ(DspBytes(), (std::vector<int>{0xD1, 0xD3})) << dataSize;
    EXPECT_EQ(CountOf("out 0B 49"), 0u) << dataSize;
    EXPECT_TRUE(recording.bytes.empty()) << dataSize;
  }
}

TEST_F(Playback, DataSizePastTheEndOfTheFilePlaysZerosForTheMissingPart) {
  Boot();
  std::string file = WaveFile(1, 11025, Ramp(1000));
  // The first block holds the 1000 samples and 6053 zeros, the second 1947 zeros, together the
  // 8000 expected.
  file.replace(40, 4, Le32(9000));
  EXPECT_FALSE(Play(file));
  EXPECT_TRUE(SameBytes(recording.Text(), Ramp(1000) + std::string(8000, '\0')));
}

TEST_F(Playback, CardOnAnotherDmaChannelEndsTheProgramInsteadOfHangingIt) {
  for (auto speed : {machine::SpeedModel::Period(), machine::SpeedModel::Fastest()}) {
    // BLASTER names channel 3 while the card uses 1. The reset succeeds because the port is right,
    // but the programmed channel never reaches its terminal count.
    Boot({{"BLASTER", Blaster(0x220, 3)}}, {12 * 3600, speed});
    machine::Nanos begin = (*pc)->clock.Now();
    auto end = Play(WaveFile(1, 11025, Ramp(5000)));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->message, "SoundBlaster Card Would Not Play!");
    EXPECT_EQ(end->HostStatus(), 1);
    // The block's own 0.45 s, the bound's 3 s, the reset's 0.1 s, give or take a tick.
    EXPECT_NEAR(ToSeconds((*pc)->clock.Now() - begin), 0.1 + 5000 / 11025.0 + 3.0, 0.12);
    EXPECT_TRUE(recording.bytes.empty());
  }
}

TEST_F(Playback, FileThatIsADirectoryIsThePlatformsFatalError) {
  Boot();
  fs::create_directory(dir.path / "RUMBLE.WAV");
  // Calls PlayWave directly, because Play would write a file of its own. The status is 2 here,
  // where the player's own messages end with 1.
  auto end = EndOf([] { PlayWave("RUMBLE.WAV"); });
  EXPECT_EQ(end.reason, EndReason::Fatal);
  EXPECT_EQ(end.HostStatus(), 2);
  EXPECT_EQ(DspBytes(), std::vector<int>{});
}

TEST_F(Playback, PlaysTheFileOnceWhateverRepeatCountHeld) {
  Boot();
  // A leftover count of 3 must be overwritten; if it were used, the card would hear 1500 bytes
  // instead of 500.
  repeatCount = 3;
  EXPECT_FALSE(Play(WaveFile(1, 11025, Ramp(500))));
  EXPECT_EQ(repeatCount, 1);
  EXPECT_TRUE(SameBytes(recording.Text(), Ramp(500)));
}

TEST_F(Playback, NoBlockBufferCrossesA64KBoundary) {
  Boot();
  for (uint32_t before : {0u, 1u, 0x7FFFu, 0xA3F0u, 0xE472u}) {
    std::optional<DataBuffer> padding;
    if (before > 0) padding.emplace(std::string(before, '\0'));
    for (size_t length : {1u, 2u, 255u, 256u, 4096u, 7052u, 7053u}) {
      // Skips pairs that do not fit into the 64K data segment. The tightest pair left is E472h +
      // 7053 = FFFFh.
      if (before + length > 0x10000) continue;
      DataBuffer buffer(std::string(length, 'x'));
      uint32_t first = DataSegment() * 16u + buffer.Offset();
      // The page register stays fixed during a transfer, so the first and last byte need the same
      // upper address bits, or the controller would wrap round to the start of the page.
      EXPECT_EQ(first >> 16, (first + static_cast<uint32_t>(length) - 1) >> 16) << before << " + " << length;
    }
  }
}

}  // namespace
