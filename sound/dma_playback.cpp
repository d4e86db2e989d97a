/*
 * Plays a WAV file by programming the DMA controller and the card's DSP through their ports.
 * PlayWave reads the settings, resets the DSP and checks the header before it turns the speaker
 * on. PlayFileOnce then cuts the samples into blocks, and PlayDmaBlock hands each one to the
 * hardware and polls until the controller has moved it. Two shared settings steer this: the card's
 * ports are offsets from basePort, and dmaChannel picks the row of controller ports.
 */
#include "sound/dma_playback.h"

#include <array>
#include <cmath>

#include "platform/files.h"
#include "platform/load_image.h"
#include "platform/ports.h"
#include "platform/program_end.h"
#include "platform/timeline.h"
#include "sound/blaster.h"
#include "sound/card_wait.h"
#include "sound/wave_header.h"

PlaybackState playback;

namespace {

platform::LoadImageEntry playbackEntry{playback};

struct DmaChannelPorts {
  uint16_t page, address, count, mask, mode, flipFlopClear, status;
  uint8_t terminalCount;
};

// Indexed by DMA channel: 0 to 3 belong to the first controller, 4 to 7 to the second. Each
// controller has its own status port, so channels 1 and 5 can both watch bit value 02h.
constexpr std::array<DmaChannelPorts, 8> kDmaPorts = {{
    {0x87, 0x00, 0x01, 0x0A, 0x0B, 0x0C, 0x08, 0x01},
    {0x83, 0x02, 0x03, 0x0A, 0x0B, 0x0C, 0x08, 0x02},
    {0x81, 0x04, 0x05, 0x0A, 0x0B, 0x0C, 0x08, 0x04},
    {0x82, 0x06, 0x07, 0x0A, 0x0B, 0x0C, 0x08, 0x08},
    {0x8F, 0xC0, 0xC2, 0xD4, 0xD6, 0xD8, 0xD0, 0x01},
    {0x8B, 0xC4, 0xC6, 0xD4, 0xD6, 0xD8, 0xD0, 0x02},
    {0x89, 0xC8, 0xCA, 0xD4, 0xD6, 0xD8, 0xD0, 0x04},
    {0x8A, 0xCC, 0xCE, 0xD4, 0xD6, 0xD8, 0xD0, 0x08},
}};

constexpr int16_t kBlockLimit = 7053;
constexpr uint8_t kSingleReadMode = 0x48;
constexpr uint8_t kMaskOn = 0x04;
constexpr int32_t kHighSpeedAbove = 22000;
constexpr int16_t kSpeakerOn = 0xD1, kSpeakerOff = 0xD3;
constexpr int16_t kSetTimeConstant = 0x40;
constexpr int16_t kSingleCycleOutput = 0x14;
constexpr int16_t kSetHighSpeedLength = 0x48, kHighSpeedOutput = 0x91;
constexpr int kMixerIndexOffset = 0x04, kMixerDataOffset = 0x05, kAcknowledgeOffset = 0x0E;
constexpr uint16_t kInterruptControllerPort = 0x20;
constexpr uint8_t kEndOfInterrupt = 0x20;
// The time constant fits in a byte for these products of rate and channels.
constexpr int64_t kLowestRate = 3899, kHighestRate = 1999999;
// How much longer than a block's own duration the card may take to move it.
constexpr double kBlockSlack = 3.0;

uint16_t CardPort(int offset) { return static_cast<uint16_t>(basePort + offset); }
uint8_t LowByte(uint32_t value) { return static_cast<uint8_t>(value & 0xFF); }
uint8_t HighByte(uint32_t value) { return static_cast<uint8_t>((value >> 8) & 0xFF); }
void SendDsp(uint8_t value) { WriteDsp(int16_t{value}); }

void WriteMixer(uint8_t reg, uint8_t value) {
  OutPort(CardPort(kMixerIndexOffset), reg);
  OutPort(CardPort(kMixerDataOffset), value);
}

bool RateFitsTimeConstant(const WaveHeader& header) {
  // Multiplied in 64 bits, as values from a file can pass the 32-bit range; PlayDmaBlock
  // multiplies in 32 bits and relies on this check. At 3899 the time constant is 256 - 256.48,
  // which rounds to 0; at 1999999 it is just under 255.5 and rounds to 255.
  int64_t product = int64_t{header.sampleRate} * header.channels;
  return product >= kLowestRate && product <= kHighestRate;
}

void PlayFileOnce(const std::string& fileName, const WaveHeader& header) {
  FileNumber file = OpenFile(fileName);
  // Starts again with each pass, so that block 1 sends the rate and mixer settings anew.
  int16_t blockNumber = 0;
  SetFilePosition(file, header.dataStart);
  int32_t remaining = header.dataSize;
  // An empty or negative data size plays no block at all.
  while (remaining > 0) {
    ++blockNumber;
    // With 10000 bytes left the blocks are 7053 and 2947 long. The narrowing cast is reached only
    // when the rest is within the block limit.
    int16_t length = kBlockLimit < remaining ? kBlockLimit : static_cast<int16_t>(remaining);
    remaining -= length;
    std::string bytes(static_cast<size_t>(length), '\0');
    ReadBytes(file, bytes);
    // The controller reads from this buffer, so it has to live until PlayDmaBlock has seen the
    // transfer end.
    DataBuffer buffer(bytes);
    PlayDmaBlock(buffer, length, header.sampleRate, header.byteRate, header.channels, blockNumber);
  }
  OutPort(kInterruptControllerPort, kEndOfInterrupt);
  CloseFile(file);
}

}  // namespace

void PlayWave(const std::string& fileName) {
  int16_t result = ReadBlasterSettings();
  // Stored before the reset, because ResetDsp works out its ports from basePort.
  basePort = result;
  if (result == -2) FailWithMessage("Bad DMA Channel specified!");
  if (result == -1) FailWithMessage("No Port Base Address Given!");
  if (result == 0) FailWithMessage("No BLASTER Environment Variable Set!");
  if (ResetDsp() == 0) FailWithMessage("SoundBlaster Card Would Not Reset!");
  WaveHeader header;
  header.accepted = 0;
  ReadWaveHeader(fileName, header);
  if (header.accepted != -1 || !RateFitsTimeConstant(header)) FailWithMessage("Bad Wave File Format");
  WriteDsp(kSpeakerOn);
  repeatCount = 1;
  for (int16_t pass = 0; pass < repeatCount; ++pass) PlayFileOnce(fileName, header);
  WriteDsp(kSpeakerOff);
}

void PlayDmaBlock(const DataBuffer& buffer, const int16_t& length, const int32_t& sampleRate,
                  const int32_t& byteRate, const int16_t& channels, const int16_t& blockNumber) {
  timeline::Record("block",
                   {{"n", static_cast<long long>(blockNumber)}, {"length", static_cast<long long>(length)}});
  // The controller and the DSP both take the length less one, low byte first: 7053 goes out as
  // 7052, bytes 8Ch and 1Bh. A length of 0 would wrap to FFFFh.
  auto count = static_cast<uint16_t>(length - 1);
  // Segment times 16 plus offset: 2345h:0010h gives 23460h, sent as address 3460h and page 2.
  uint32_t address = uint32_t{DataSegment()} * 16 + buffer.Offset();
  const DmaChannelPorts& ports = kDmaPorts[static_cast<size_t>(dmaChannel)];
  auto k = static_cast<uint8_t>(dmaChannel % 4);

  // The channel stays masked while its registers change, so it cannot run on a half-written
  // address or count. Clearing the flip-flop makes the next byte count as a low one. The last
  // write unmasks the channel, before the DSP is told to start.
  OutPort(ports.mask, static_cast<uint8_t>(k + kMaskOn));
  OutPort(ports.flipFlopClear, 0);
  OutPort(ports.mode, static_cast<uint8_t>(kSingleReadMode + k));
  OutPort(ports.address, LowByte(address));
  OutPort(ports.address, HighByte(address));
  OutPort(ports.page, LowByte(address >> 16));
  OutPort(ports.count, LowByte(count));
  OutPort(ports.count, HighByte(count));
  OutPort(ports.mask, k);

  int32_t rate = sampleRate * channels;
  if (blockNumber == 1) {
    // 11025 Hz mono gives 256 - 90.70, sent as 165; in stereo the rate doubles and 211 is sent.
    auto timeConstant = static_cast<int16_t>(std::nearbyint(256.0 - 1000000.0 / rate));
    WriteDsp(kSetTimeConstant);
    SendDsp(LowByte(static_cast<uint16_t>(timeConstant)));
    WriteMixer(0x00, 0x00);
    WriteMixer(0x22, 0xFF);
    if (channels == 2) WriteMixer(0x0E, 0x22);
  }
  // 22050 bytes a second already goes this way, with the length sent first and a separate command
  // to start. The slower command below carries the length itself.
  if (byteRate > kHighSpeedAbove) {
    WriteDsp(kSetHighSpeedLength);
    SendDsp(LowByte(count));
    SendDsp(HighByte(count));
    WriteDsp(kHighSpeedOutput);
  } else {
    WriteDsp(kSingleCycleOutput);
    SendDsp(LowByte(count));
    SendDsp(HighByte(count));
  }

  InPort(ports.status);  // clears the terminal counts the controller holds
  // A full block at 11025 Hz mono lasts 0.64 seconds, so the wait may take about 3.64.
  CardWaitLimit limit(length / static_cast<double>(rate) + kBlockSlack);
  while (!(InPort(ports.status) & ports.terminalCount)) limit.Check();
  // Reading this port acknowledges the card's interrupt.
  InPort(CardPort(kAcknowledgeOffset));
}
