/*
 * Plays blocks through the sound card's ports on a simulated clock and checks what reaches a
 * recording sink and when. A typical test programs DMA channel 1, sends the DSP a command, moves
 * the clock forward, then looks at the recorded bytes, runs and formats and at the interrupt
 * controller. Time passes only when a test advances the clock, so expected moments are exact to
 * the nanosecond. A block's interrupt needs two answers, a read of 22Eh for the card and an end of
 * interrupt at port 20h.
 */
#include "platform/machine/sound_card.h"

#include <gtest/gtest.h>

#include "platform/machine/machine.h"
#include "tests/sound/sound_support.h"

namespace {

using machine::Nanos;
using sound_testing::Recording;
using std::chrono::microseconds;

// The card at 220h on DMA 1 and IRQ 7, driven through its ports by hand.
class Card : public ::testing::Test {
 protected:
  Card() { pc.soundCard->AddSink(recording); }
  uint8_t In(uint16_t port) { return pc.ports.In(port); }
  void Out(uint16_t port, uint8_t value) { pc.ports.Out(port, value); }
  void At(Nanos when) { pc.clock.AdvanceTo(when); }
  // Writes the bytes at one moment of the clock, without waiting for the write buffer to be ready
  // in between.
  void Dsp(std::initializer_list<uint8_t> bytes) {
    for (uint8_t byte : bytes) Out(0x22C, byte);
  }
  // Channel 1 reading `length` bytes from 20000h, which hold 1, 2, 3...
  void ProgramDma(uint16_t length) {
    // Byte i holds i + 1, so a recorded value shows its place in the block; the length should stay
    // below 256 for the values to be distinct.
    for (uint32_t i = 0; i < length; ++i) pc.memory[0x20000 + i] = static_cast<uint8_t>(i + 1);
    // Mask, clear the flip-flop, mode, address, page, count, unmask. The count register takes one
    // less than the length.
    for (auto [port, value] : std::initializer_list<std::pair<uint16_t, int>>{{0x0A, 5},
                                                                              {0x0C, 0},
                                                                              {0x0B, 0x49},
                                                                              {0x02, 0},
                                                                              {0x02, 0},
                                                                              {0x83, 2},
                                                                              {0x03, (length - 1) & 0xFF},
                                                                              {0x03, (length - 1) >> 8},
                                                                              {0x0A, 1}})
      Out(port, static_cast<uint8_t>(value));
  }
  machine::Machine pc{machine::MachineConfig{}};
  Recording recording;
};

TEST_F(Card, ResetIsAnsweredWithAAAboutTwentyMicrosecondsAfterTheZero) {
  Out(0x226, 1);
  At(microseconds(100));
  Out(0x226, 0);
  // 7Fh means no byte is waiting and FFh that one is. The 20 microseconds run from the write of 0
  // at 100, so the answer is there at 120 and not at 119.
  EXPECT_EQ(In(0x22E), 0x7F);
  At(microseconds(119));
  EXPECT_EQ(In(0x22E), 0x7F);
  At(microseconds(120));
  EXPECT_EQ(In(0x22E), 0xFF);
  EXPECT_EQ(In(0x22A), 0xAA);
  EXPECT_EQ(In(0x22E), 0x7F);  // the byte has been taken
}

TEST_F(Card, WriteBufferIsBusyForAShortTimeAfterEachByte) {
  EXPECT_EQ(In(0x22C), 0x7F);
  At(microseconds(10));
  Dsp({0xD1});
  EXPECT_EQ(In(0x22C), 0xFF);
  // One nanosecond before the end the buffer is still busy, and at the end itself it is free.
  At(microseconds(10) + machine::SoundCard::kWriteBusyTime - Nanos{1});
  EXPECT_EQ(In(0x22C), 0xFF);
  At(microseconds(10) + machine::SoundCard::kWriteBusyTime);
  EXPECT_EQ(In(0x22C), 0x7F);
}

// The first byte comes a period after the DSP has taken the command, so that even
// a block of one byte ends a period later, not at the command itself.
TEST_F(Card, BlockPlaysOneByteEachPeriodAndEndsWithTerminalCountAndInterrupt) {
  for (uint16_t length : {uint16_t{1}, uint16_t{2}, uint16_t{100}}) {
    // The formats are deliberately not cleared: a single entry after all three lengths shows that
    // an unchanged format is not told again.
    recording.bytes.clear();
    recording.runs.clear();
    ProgramDma(length);
    // The time constant gives the period as 256 minus its value: A5h is 165, so 91 microseconds.
    // The block length is sent as one less, low byte first.
    Dsp({0xD1, 0x40, 0xA5, 0x14, static_cast<uint8_t>(length - 1), 0});  // 91 us a byte
    Nanos first = pc.clock.Now() + machine::SoundCard::kWriteBusyTime + microseconds(91);
    // With a length of 1 the last byte is also the first; with 100 it comes 99 periods later.
    Nanos last = first + microseconds(91) * (length - 1);
    EXPECT_EQ(In(0x08), 0x00) << length;
    At(last - Nanos{1});
    EXPECT_EQ(In(0x08), 0x00) << length;
    EXPECT_EQ(pc.pic.InService(), 0x00) << length;
    EXPECT_EQ(recording.bytes.size(), length - 1u);
    At(last);
    // Bit 7 in service is IRQ 7; bit 1 in the DMA status is the terminal count of channel 1.
    EXPECT_EQ(pc.pic.InService(), 0x80) << length;
    EXPECT_EQ(In(0x08), 0x02) << length;
    ASSERT_EQ(recording.bytes.size(), length);
    for (size_t i = 0; i < length; ++i) ASSERT_EQ(recording.bytes[i], i + 1) << i;
    EXPECT_EQ(recording.runs.front().at, first) << length;
    ASSERT_EQ(recording.formats.size(), 1u);
    EXPECT_DOUBLE_EQ(recording.formats[0].frameRate, 1e6 / 91);
    EXPECT_EQ(recording.formats[0].channels, 1);
    // Both the card and the interrupt controller are answered, or the next length would find IRQ 7
    // still in service.
    In(0x22E);
    Out(0x20, 0x20);
  }
}

TEST_F(Card, NextBlockFollowsTheLastByteWithoutOverlapAndHighSpeedPlaysTheSame) {
  ProgramDma(10);
  Dsp({0xD1, 0x40, 0xD3, 0x14, 9, 0});  // 45 us a byte
  Nanos first = pc.clock.Now() + machine::SoundCard::kWriteBusyTime + microseconds(45);
  // The clock stands exactly on the tenth byte when the second block is commanded.
  At(first + microseconds(45) * 9);
  ProgramDma(10);
  // 48h sets the block length and 91h starts a high-speed block of that length at the time
  // constant already in force.
  Dsp({0x48, 9, 0, 0x91});
  At(first + microseconds(45) * 30);
  ASSERT_EQ(recording.runs.size(), 2u);
  // The command is taken after the busy time and the first byte follows a period later. Counted
  // from `first` that is 9 periods, the busy time and one more period.
  EXPECT_EQ(recording.runs[1].at, first + microseconds(45) * 10 + machine::SoundCard::kWriteBusyTime);
  EXPECT_EQ(recording.bytes.size(), 20u);
}

TEST_F(Card, InterruptIsRequestedAgainOnlyAfterTheDspWasAcknowledged) {
  auto playBlock = [this] {
    ProgramDma(4);
    Dsp({0x14, 3, 0});
    // Long enough for the block: four bytes at 256 microseconds take 1024, plus the busy time.
    At(pc.clock.Now() + microseconds(2000));
  };
  Dsp({0x40, 0x00});
  playBlock();
  EXPECT_EQ(pc.pic.InService(), 0x80);
  Out(0x20, 0x20);  // end of interrupt, but the card is not acknowledged
  playBlock();
  // The controller is free for IRQ 7 here, so an empty result shows that the card itself made no
  // new request.
  EXPECT_EQ(pc.pic.Requested() | pc.pic.InService(), 0x00);
  In(0x22E);
  playBlock();
  EXPECT_EQ(pc.pic.InService(), 0x80);
}

TEST_F(Card, MixerStereoBitSplitsTheOutputOverTwoChannelsAndItsResetUndoesIt) {
  Out(0x224, 0x0E);
  // 22h sets bit 1, stereo, and bit 5, the filter bypass that the format's last field reports.
  Out(0x225, 0x22);
  EXPECT_EQ(In(0x225), 0x22);
  ProgramDma(4);
  Dsp({0xD1, 0x40, 0xD3, 0x14, 3, 0});
  At(pc.clock.Now() + microseconds(1000));
  Out(0x224, 0x00);
  // A write to mixer register 0 resets the mixer, which the 0Eh register then shows as 0.
  Out(0x225, 0x00);
  Out(0x224, 0x0E);
  EXPECT_EQ(In(0x225), 0x00);
  ProgramDma(4);
  Dsp({0x14, 3, 0});
  At(pc.clock.Now() + microseconds(1000));
  ASSERT_EQ(recording.formats.size(), 2u);
  // In stereo two bytes make one frame, so the frame rate is half the byte rate.
  EXPECT_EQ(recording.formats[0], (machine::AudioFormat{1e6 / 45 / 2, 2, true}));
  EXPECT_EQ(recording.formats[1], (machine::AudioFormat{1e6 / 45, 1, false}));
}

// Bit 5 of 0Eh bypasses the output filter: told with the samples played after
// the write, in a format of its own, the rest of the register kept as it was.
TEST_F(Card, MixerFilterBitIsToldWithTheSoundPlayedAfterIt) {
  Dsp({0xD1, 0x40, 0xD3});
  // The bit goes off, on and off again, so each block differs in format from the one before and
  // three formats are told.
  for (uint8_t control : {uint8_t{0x00}, uint8_t{0x20}, uint8_t{0x00}}) {
    Out(0x224, 0x0E);
    Out(0x225, control);
    EXPECT_EQ(In(0x225), control);
    ProgramDma(4);
    Dsp({0x14, 3, 0});
    At(pc.clock.Now() + microseconds(1000));
  }
  ASSERT_EQ(recording.formats.size(), 3u);
  EXPECT_EQ(recording.formats[0], (machine::AudioFormat{1e6 / 45, 1, false}));
  EXPECT_EQ(recording.formats[1], (machine::AudioFormat{1e6 / 45, 1, true}));
  EXPECT_EQ(recording.formats[2], (machine::AudioFormat{1e6 / 45, 1, false}));
  EXPECT_EQ(recording.bytes.size(), 12u);
}

TEST_F(Card, SpeakerOffPlaysTheMiddleLevel) {
  ProgramDma(3);
  // D3h comes first here and is the command for speaker off; after 40h the same byte would be a
  // time constant. The transfer still runs its full length, but 80h is heard in place of the data.
  Dsp({0xD3, 0x14, 2, 0});
  At(pc.clock.Now() + microseconds(1000));
  EXPECT_EQ(recording.Text(), "\x80\x80\x80");
}

TEST_F(Card, DspWaitsForAMaskedChannelAndGoesOnWhenItIsServed) {
  ProgramDma(5);
  Out(0x0A, 5);
  Dsp({0xD1, 0x40, 0x00, 0x14, 4, 0});  // 256 us a byte
  At(pc.clock.Now() + microseconds(5000));
  EXPECT_TRUE(recording.bytes.empty());
  EXPECT_EQ(pc.pic.InService(), 0x00);
  Out(0x0A, 1);
  Nanos resumed = pc.clock.Now();
  // A port access at the moment of unmasking lets the waiting card take its first byte then, and
  // so the remaining four need only four periods.
  In(0x08);
  At(resumed + microseconds(256) * 4);
  EXPECT_EQ(recording.Text(), "\x01\x02\x03\x04\x05");
  EXPECT_EQ(recording.runs.front().at, resumed);
  EXPECT_EQ(pc.pic.InService(), 0x80);
}

TEST_F(Card, ResetStopsABlock) {
  ProgramDma(100);
  Dsp({0xD1, 0x40, 0x00, 0x14, 99, 0});
  Nanos first = pc.clock.Now() + machine::SoundCard::kWriteBusyTime + microseconds(256);
  // One nanosecond before the eleventh byte is due, so exactly ten have been played.
  At(first + microseconds(256) * 10 - Nanos{1});
  Out(0x226, 1);
  Out(0x226, 0);
  // The whole block would have taken 25.6 milliseconds; after 100 neither more sound nor an
  // interrupt has come.
  At(pc.clock.Now() + microseconds(100000));
  EXPECT_EQ(recording.bytes.size(), 10u);
  EXPECT_EQ(pc.pic.InService(), 0x00);
}

TEST_F(Card, NoCardLeavesItsPortsUnowned) {
  machine::MachineConfig config;
  config.soundCard.reset();
  machine::Machine bare{config};
  for (uint16_t port = 0x220; port < 0x230; ++port) EXPECT_EQ(bare.ports.In(port), 0xFF) << port;
}

TEST(InterruptController, EndOfInterruptClearsTheHighestInServiceAndLetsTheNextIn) {
  machine::Clock clock;
  machine::PortBus bus{clock};
  machine::InterruptController pic{bus};
  // Requests go straight into service when nothing of equal or higher priority is there. Lower
  // numbers have the higher priority.
  pic.Request(7);
  pic.Request(7);  // equal priority in service: held as a request
  pic.Request(3);  // higher priority: taken at once
  EXPECT_EQ(pic.InService(), 0x88);
  EXPECT_EQ(pic.Requested(), 0x80);
  bus.Out(0x20, 0x0B);  // read the in-service register
  EXPECT_EQ(bus.In(0x20), 0x88);
  // A plain end of interrupt clears IRQ 3, the highest in service, and leaves IRQ 7.
  bus.Out(0x20, 0x20);
  EXPECT_EQ(pic.InService(), 0x80);
  bus.Out(0x20, 0x20);
  EXPECT_EQ(pic.InService(), 0x80);  // the held request came in
  EXPECT_EQ(pic.Requested(), 0x00);
  bus.Out(0x21, 0x80);
  // With IRQ 7 masked this end of interrupt empties the in-service register, and the next request
  // stays pending.
  bus.Out(0x20, 0x20);
  pic.Request(7);
  EXPECT_EQ(pic.InService(), 0x00);  // masked
  EXPECT_EQ(bus.In(0x21), 0x80);
  // 0Ah turns reads of port 20h back to the request register, which holds the masked IRQ 7.
  bus.Out(0x20, 0x0A);
  EXPECT_EQ(bus.In(0x20), 0x80);
}

}  // namespace
