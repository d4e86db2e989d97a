/*
 * Feeds hand-built and sox-made WAV files to ReadWaveHeader and checks the verdict, the offset of
 * the samples and the fields it hands back. Layout holds a valid 8-bit header piece by piece, With
 * changes some pieces, and Bytes joins them without checking that they agree. The fixture's Read
 * stores the result in a directory, boots a machine on it and parses the file there. Acceptance
 * shows as -1, while a refusal leaves the caller's value alone, so accepted has to be set before
 * the call.
 */
#include "sound/wave_header.h"

#include <gtest/gtest.h>

#include "tests/sound/sound_support.h"
#include "tests/support/booted_machine.h"

namespace {

using namespace sound_testing;
using testing_support::BootedMachine;
using testing_support::FastMachine;
using namespace std::string_literals;

// The parts of a header, each as it stands in the file.
struct Layout {
  std::string riff = "RIFF", wave = "WAVE", fmt = "fmt ";
  // Written as given, whatever the length of fmtExtra, so a case can state a size that the chunk
  // does not have.
  int64_t fmtSize = 16;
  int formatTag = 1, channels = 1, sampleRate = 11025, bits = 8;
  std::string fmtExtra;    // bytes after the 16 of the fields
  std::string beforeData;  // chunks between fmt and data
  std::string data = "data";
  // Also written as given, independent of the length of samples.
  int64_t dataSize = 4;
  std::string samples = "\x80\x81\x82\x83";

  // The RIFF size is a fixed 100 even though the default file has 48 bytes, so the accepted cases
  // also show that this size is not checked. Byte rate and block size assume one byte per sample,
  // also when bits is changed.
  std::string Bytes() const {
    int byteRate = sampleRate * channels;
    return riff + Le32(100) + wave + fmt + Le32(fmtSize) + Le16(formatTag) + Le16(channels) +
           Le32(sampleRate) + Le32(byteRate) + Le16(channels) + Le16(bits) + fmtExtra + beforeData + data +
           Le32(dataSize) + samples;
  }
};

// Starts from the valid default, so a case spells out just what differs from it.
Layout With(auto change) {
  Layout layout;
  change(layout);
  return layout;
}

// Twelve bytes in all: tag, size and a four-byte value. It moves the samples from offset 44 to 56.
const std::string kFact = "fact" + Le32(4) + Le32(1234);

struct HeaderCase {
  std::string what;
  std::string bytes;
  int16_t accepted;
  int16_t dataStart;
};

class ReadWaveHeaderTest : public ::testing::Test {
 protected:
  // Presets accepted to 0, because ReadWaveHeader does not clear it on refusal.
  WaveHeader Read(const std::string& bytes) {
    dir.Put("SOUND.WAV", bytes);
    BootedMachine pc{FastMachine(), {dir.path, {}}};
    WaveHeader header;
    header.accepted = 0;
    ReadWaveHeader("SOUND.WAV", header);
    return header;
  }
  TestDir dir;
};

TEST_F(ReadWaveHeaderTest, AcceptsTheFixedChunkOrderAndCountsDataStart) {
  // The s suffix keeps the two zero bytes of fmtExtra, which a plain literal would lose at the
  // first one. Refused files still report how far counting got: the file cut to 30 bytes gives 30.
  // In the 32783-byte case the samples start at 44 + 32767 = 32811, which wraps to -32725 in 16
  // bits. Size 10010h has 10h as its low half, so a reader that cut it to 16 bits would take the
  // file for a usual one.
  const HeaderCase cases[] = {
      {"usual 44-byte header", Layout{}.Bytes(), -1, 44},
      {"fmt size 18", With([](Layout& l) { l.fmtSize = 18, l.fmtExtra = "\0\0"s; }).Bytes(), -1, 46},
      {"fact chunk", With([](Layout& l) { l.beforeData = kFact; }).Bytes(), -1, 56},
      {"fmt size 18 and a fact chunk",
       With([](Layout& l) { l.fmtSize = 18, l.fmtExtra = "\0\0"s, l.beforeData = kFact; }).Bytes(), -1, 58},
      {"tags in lower case",
       With([](Layout& l) { l.riff = "riff", l.wave = "wave", l.data = "data"; }).Bytes(), -1, 44},
      {"tags in mixed case", With([](Layout& l) {
                               // The blank in the fmt tag has to stay, and the upper-case fact
                               // chunk is skipped like a lower-case one: 44 + 12 = 56.
                               l.fmt = "FmT ", l.data = "DaTa", l.beforeData = "FACT" + Le32(4) + Le32(0);
                             }).Bytes(),
       -1, 56},
      {"format tag other than 1", With([](Layout& l) { l.formatTag = 7; }).Bytes(), -1, 44},
      {"negative fmt size: nothing skipped", With([](Layout& l) { l.fmtSize = -1; }).Bytes(), -1, 44},
      {"fmt size 14: fields read on into the next tag",
       With([](Layout& l) { l.fmtSize = 14; }).Bytes().erase(34, 2), 0, 44},
      {"list chunk before data", With([](Layout& l) { l.beforeData = "LIST" + Le32(4) + "INFO"; }).Bytes(), 0,
       44},
      {"second fact chunk", With([](Layout& l) { l.beforeData = kFact + kFact; }).Bytes(), 0, 56},
      {"16 bits per sample", With([](Layout& l) { l.bits = 16; }).Bytes(), 0, 44},
      {"not RIFF", With([](Layout& l) { l.riff = "RIFX"; }).Bytes(), 0, 44},
      {"not WAVE", With([](Layout& l) { l.wave = "AVI "; }).Bytes(), 0, 44},
      {"fmt without its blank", With([](Layout& l) { l.fmt = "fmt_"; }).Bytes(), 0, 44},
      {"empty file", "", 0, 0},
      {"cut short inside the header", Layout{}.Bytes().substr(0, 30), 0, 30},
      {"fmt chunk of 32783 bytes: dataStart past 16 bits",
       With([](Layout& l) { l.fmtSize = 32783, l.fmtExtra = std::string(32767, 'x'); }).Bytes(), 0,
       static_cast<int16_t>(32811)},
      {"fmt chunk whose skip passes 16 bits", With([](Layout& l) { l.fmtSize = 16 + 32768; }).Bytes(), 0, 44},
      {"fmt size 10010h, whose low 16 bits would skip 16",
       With([](Layout& l) { l.fmtSize = 0x10010; }).Bytes(), 0, 44},
  };
  for (const auto& c : cases) {
    WaveHeader header = Read(c.bytes);
    EXPECT_EQ(header.accepted, c.accepted) << c.what;
    EXPECT_EQ(header.dataStart, c.dataStart) << c.what;
  }
}

TEST_F(ReadWaveHeaderTest, HandsBackTheFieldsAsRead) {
  WaveHeader header =
      Read(With([](Layout& l) { l.channels = 2, l.sampleRate = 22050, l.dataSize = 0x12345678; }).Bytes());
  EXPECT_EQ(header.accepted, -1);  // a data size beyond the file is not compared with it
  EXPECT_EQ(header.channels, 2);
  EXPECT_EQ(header.sampleRate, 22050);
  EXPECT_EQ(header.byteRate, 44100);
  // Four different bytes, so a wrong byte order or a cut to 16 bits would show.
  EXPECT_EQ(header.dataSize, 0x12345678);
}

TEST_F(ReadWaveHeaderTest, NeverSetsAcceptedToZero) {
  dir.Put("BAD.WAV", "RIFX");
  BootedMachine pc{FastMachine(), {dir.path, {}}};
  WaveHeader header;
  // Neither 0 nor -1, so the check below proves that a refusal leaves the value untouched.
  header.accepted = 5;
  ReadWaveHeader("BAD.WAV", header);
  EXPECT_EQ(header.accepted, 5);
}

TEST_F(ReadWaveHeaderTest, MissingFileIsRefusedAndLeftBehindEmpty) {
  BootedMachine pc{FastMachine(), {dir.path, {}}};
  WaveHeader header;
  header.accepted = 0;
  ReadWaveHeader("NONE.WAV", header);
  EXPECT_EQ(header.accepted, 0);
  // file_size throws when the file does not exist, so this also proves that the call created it.
  EXPECT_EQ(fs::file_size(dir.path / "NONE.WAV"), 0u);
}

TEST_F(ReadWaveHeaderTest, ReadsMuLawFilesFromSoxWithTheirFmtExtensionAndFactChunk) {
  std::string file = (dir.path / "ULAW.WAV").string();
  ASSERT_EQ(std::system(("sox -R -n -r 8000 -c 1 -e mu-law " + file + " synth 0.1 sine 300").c_str()), 0);
  BootedMachine pc{FastMachine(), {dir.path, {}}};
  WaveHeader header;
  header.accepted = 0;
  ReadWaveHeader("ULAW.WAV", header);
  EXPECT_EQ(header.accepted, -1);
  // The usual 44 bytes, plus 2 for the fmt extension and 12 for the fact chunk.
  EXPECT_EQ(header.dataStart, 58);
  // 0.1 s at 8000 Hz, one byte per mu-law sample.
  EXPECT_EQ(header.dataSize, 800);
  EXPECT_EQ(header.sampleRate, 8000);
}

}  // namespace
